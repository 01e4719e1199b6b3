/*
 * Holds the rules by which mouse events and value changes work a slider's value label. Events are
 * forwarded to juce::Slider, except those with a host-reserved chord. Showing and refreshing go
 * through the steps the owner supplies, while hiding goes straight to the label, at once or by its
 * timed hide.
 */
#include "KX_core/value_popups/ValueLabelMouseHandling.h"

#include "KX_core/widgets/FloatPrecisionPositioner.h"

// The label pointer comes in by reference because the owners construct this object while their
// valueLabel is still null.
ValueLabelMouseHandling::ValueLabelMouseHandling (juce::Slider& s, juce::Timer& timer, KXSliderValueLabel*& l, LabelSteps labelSteps)
    : slider (s), hoverTimer (timer), label (l), steps (std::move (labelSteps))
{
}

void ValueLabelMouseHandling::valueChanged()
{
    if (label == nullptr)
        return;

    steps.update();
    label->cancelTimedHide();
}

void ValueLabelMouseHandling::mouseEnter (const juce::MouseEvent& e, int hoverDelayMilliseconds)
{
    hoverTimer.startTimer (hoverDelayMilliseconds);
    // The qualified name calls the base version directly. A virtual call would land in the owner's
    // override, which calls back here without end.
    slider.juce::Slider::mouseEnter (e);
}

void ValueLabelMouseHandling::mouseExit (const juce::MouseEvent& e)
{
    hoverTimer.stopTimer();

    if (hasActiveLabel() && ! label->hidePending)
        label->setVisible (false);

    slider.juce::Slider::mouseExit (e);
}

void ValueLabelMouseHandling::mouseDown (const juce::MouseEvent& e, const std::function<void()>& beforePress)
{
    hoverTimer.stopTimer();

    if (beforePress)
        beforePress();

    if (! isHostReservedMouseChord (e.mods))
        slider.juce::Slider::mouseDown (e);

    if (! hasActiveLabel())
        return;

    // Show comes before update because the owners' update step places the label only while it is
    // visible.
    steps.show();
    steps.update();

    if (e.mods.isAltDown())
        label->startTimedHide();
}

void ValueLabelMouseHandling::mouseDrag (const juce::MouseEvent& e, bool showWhileDragging)
{
    if (! isHostReservedMouseChord (e.mods))
        slider.juce::Slider::mouseDrag (e);

    if (! hasActiveLabel())
        return;

    if (showWhileDragging)
    {
        steps.show();
        label->cancelTimedHide();
    }

    steps.update();
}

void ValueLabelMouseHandling::mouseUp (const juce::MouseEvent& e)
{
    // The slider never received the press for such a chord, so the release is withheld too.
    if (isHostReservedMouseChord (e.mods))
        return;

    slider.juce::Slider::mouseUp (e);

    if (! hasActiveLabel())
        return;

    if (e.mods.isAltDown())
        label->startTimedHide();
    else
        label->setVisible (false);
}

void ValueLabelMouseHandling::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        slider.juce::Slider::mouseDoubleClick (e);

    if (! hasActiveLabel())
        return;

    steps.show();
    steps.update();
    // Started last, because a value change during the slider's handling above calls valueChanged,
    // which cancels a running hide.
    label->startTimedHide();
}
