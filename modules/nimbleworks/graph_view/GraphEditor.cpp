/*
 * Fills an audio-processor editor with the graph document, which takes the whole area at each
 * resize.
 */
#include "GraphEditor.h"

namespace Nimbleworks
{
GraphEditor::GraphEditor (juce::AudioProcessor& processor, ProcessorGraph& graph)
    : juce::AudioProcessorEditor (processor), owner (processor), document (graph)
{
    addAndMakeVisible (document);
    setSize (600, 400);
}

void GraphEditor::resized()
{
    document.setBounds (getLocalBounds());
}
} // namespace Nimbleworks
