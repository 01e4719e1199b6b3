#pragma once

#include "GraphDocumentComponent.h"

namespace Nimbleworks
{
/** An audio-processor editor that shows a graph document; inside it the panel's menu creates
    modules (when the graph's GuiConfig allows the menu). 600 x 400. */
class GraphEditor : public juce::AudioProcessorEditor
{
public:
    GraphEditor (juce::AudioProcessor& processor, ProcessorGraph& graph);
    ~GraphEditor() override = default;

    void resized() override;

    GraphDocumentComponent& getDocument() noexcept { return document; }

private:
    juce::AudioProcessor& owner;
    GraphDocumentComponent document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphEditor)
};
} // namespace Nimbleworks
