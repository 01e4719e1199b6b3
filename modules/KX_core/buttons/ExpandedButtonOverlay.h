#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An invisible area laid over a small button (and larger than it) that hands its pointer
    events to the button, so the button is easy to hit. The button must outlive the overlay. */
class ExpandedButtonOverlay : public juce::Component
{
public:
    explicit ExpandedButtonOverlay (juce::Component& target) : targetComponent (target)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setName (target.getName());
    }

    void mouseMove (const juce::MouseEvent& e) override { targetComponent.mouseMove (e); }
    void mouseEnter (const juce::MouseEvent& e) override { targetComponent.mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { targetComponent.mouseExit (e); }
    void mouseDown (const juce::MouseEvent& e) override { targetComponent.mouseDown (e); }
    void mouseUp (const juce::MouseEvent& e) override { targetComponent.mouseUp (e); }

    juce::Component& targetComponent;
};
