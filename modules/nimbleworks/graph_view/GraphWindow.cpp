/*
 * Shows the graph document in a desktop window that refers to it without owning it, so the
 * destructor detaches it first.
 */
#include "GraphWindow.h"

namespace Nimbleworks
{
GraphWindow::GraphWindow (ProcessorGraph& graph)
    : juce::DocumentWindow ("Graph", juce::Colours::lightgrey, juce::DocumentWindow::allButtons, true),
      document (graph)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&document, true);
    centreWithSize (800, 600);
    setVisible (true);
}

GraphWindow::~GraphWindow()
{
    clearContentComponent();
}
} // namespace Nimbleworks
