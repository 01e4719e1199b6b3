#pragma once

#include "KX_core/value_popups/KXSliderValueLabel.h"

#include <functional>

/** The value label's part of a slider's mouse handling, shared by KXPopupLabelKnob and
    PopupLabelSlider. The slider forwards its mouse callbacks here; each runs the slider's own
    juce::Slider handling (skipped for the host's reserved chord) and then shows, updates or hides
    the label: the hover timer shows it, a press or double-click shows it, a release hides it
    (with Alt: after a moment), leaving hides it unless a timed hide is pending. */
class ValueLabelMouseHandling
{
public:
    /** What the slider does with its label; called only while the label is active. */
    struct LabelSteps
    {
        std::function<void()> show, update;
    };

    /** label: the slider's label pointer, read at each event (owners set it after construction). */
    ValueLabelMouseHandling (juce::Slider& slider, juce::Timer& hoverTimer, KXSliderValueLabel*& label, LabelSteps steps);

    /** The label steps run only for an enabled slider that has a label. */
    bool hasActiveLabel() const { return slider.isEnabled() && label != nullptr; }

    /** The slider's value changed: the label follows and stays up. */
    void valueChanged();

    void mouseEnter (const juce::MouseEvent&, int hoverDelayMilliseconds);
    void mouseExit (const juce::MouseEvent&);
    void mouseDown (const juce::MouseEvent&, const std::function<void()>& beforePress);
    /** showWhileDragging: a drag also shows the label and cancels a pending timed hide. */
    void mouseDrag (const juce::MouseEvent&, bool showWhileDragging);
    void mouseUp (const juce::MouseEvent&);
    void mouseDoubleClick (const juce::MouseEvent&);

private:
    juce::Slider& slider;
    juce::Timer& hoverTimer;
    KXSliderValueLabel*& label;
    const LabelSteps steps;
};
