#pragma once

#include "GraphDocumentComponent.h"

namespace Nimbleworks
{
/** A desktop window titled "Graph" showing a graph document, centred at 800 x 600. Its close
    button does nothing of its own: whoever made the window deletes it. */
class GraphWindow : public juce::DocumentWindow
{
public:
    explicit GraphWindow (ProcessorGraph& graph);
    ~GraphWindow() override;

    GraphDocumentComponent& getDocument() noexcept { return document; }

private:
    GraphDocumentComponent document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphWindow)
};
} // namespace Nimbleworks
