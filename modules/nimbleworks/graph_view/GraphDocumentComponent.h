#pragma once

#include "GraphEditorPanel.h"

namespace Nimbleworks
{
/** The graph panel with a bar under it that shows the tooltip of whatever the mouse is over. */
class GraphDocumentComponent : public juce::Component
{
public:
    explicit GraphDocumentComponent (ProcessorGraph& graph);
    ~GraphDocumentComponent() override;

    void resized() override;

    GraphEditorPanel& getPanel() noexcept { return *graphPanel; }

    class TooltipBar : public juce::Component,
                       private juce::Timer
    {
    public:
        TooltipBar();

        void paint (juce::Graphics&) override;

        /** The tip to show for the component under the mouse: its tooltip when it has one, no
            button is held on it and no modal component blocks it; otherwise nothing. */
        static juce::String tipFor (juce::Component* underMouse);

        const juce::String& getTip() const noexcept { return tip; }

        static constexpr int height = 20;

    private:
        void timerCallback() override;

        juce::String tip;
    };

    TooltipBar& getTooltipBar() noexcept { return *tooltipBar; }

private:
    ProcessorGraph& graph;
    std::unique_ptr<GraphEditorPanel> graphPanel;
    std::unique_ptr<TooltipBar> tooltipBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDocumentComponent)
};
} // namespace Nimbleworks
