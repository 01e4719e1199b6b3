/*
 * Stacks the graph panel above a one-line bar and keeps the bar's text in step with the mouse. A
 * 100 ms timer polls the component under the main mouse pointer, so the panel needs no knowledge
 * of the bar, and the bar repaints when the text has changed.
 */
#include "GraphDocumentComponent.h"

namespace Nimbleworks
{
GraphDocumentComponent::GraphDocumentComponent (ProcessorGraph& graphToShow)
    : graph (graphToShow)
{
    graphPanel = std::make_unique<GraphEditorPanel> (graph);
    addAndMakeVisible (graphPanel.get());

    tooltipBar = std::make_unique<TooltipBar>();
    addAndMakeVisible (tooltipBar.get());

    graphPanel->updateComponents();
}

GraphDocumentComponent::~GraphDocumentComponent()
{
    tooltipBar = nullptr;
    graphPanel = nullptr;
}

void GraphDocumentComponent::resized()
{
    auto area = getLocalBounds();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        area = display->safeAreaInsets.subtractedFrom (area);

    // The bar is cut off first: with less than 20 pixels of height left it takes them all, and the
    // panel gets a height of zero.
    tooltipBar->setBounds (area.removeFromBottom (juce::jmin (TooltipBar::height, area.getHeight())));
    graphPanel->setBounds (area);
}

//==============================================================================
GraphDocumentComponent::TooltipBar::TooltipBar()
{
    startTimer (100);
}

void GraphDocumentComponent::TooltipBar::paint (juce::Graphics& g)
{
    g.setFont (juce::Font ((float) getHeight() * 0.7f, juce::Font::bold));
    g.setColour (juce::Colours::black);
    g.drawFittedText (tip, 10, 0, getWidth() - 12, getHeight(), juce::Justification::centredLeft, 1);
}

juce::String GraphDocumentComponent::TooltipBar::tipFor (juce::Component* underMouse)
{
    // The cast also fails for a null pointer, so a mouse over no component at all gives an empty
    // tip.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (underMouse))
        if (! (underMouse->isMouseButtonDown() || underMouse->isCurrentlyBlockedByAnotherModalComponent()))
            return client->getTooltip();

    return {};
}

void GraphDocumentComponent::TooltipBar::timerCallback()
{
    const auto newTip = tipFor (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());

    if (newTip != tip)
    {
        tip = newTip;
        repaint();
    }
}
} // namespace Nimbleworks
