#include "KX_core/value_popups/KXPopupLabelKnob.h"

KXPopupLabelKnob::KXPopupLabelKnob() : KXPopupLabelKnob (juce::String())
{
}

KXPopupLabelKnob::KXPopupLabelKnob (const juce::String& name) : FloatPrecisionRotarySlider (name)
{
    setWantsKeyboardFocus (true);
    setValueChangeLambda();
}

KXPopupLabelKnob::~KXPopupLabelKnob()
{
    stopTimer();
}

void KXPopupLabelKnob::setValueChangeLambda()
{
    onValueChange = [this]
    {
        if (valueLabel != nullptr)
        {
            updateValueLabel();
            valueLabel->cancelTimedHide();
        }

        if (onValueChangeExtra)
            onValueChangeExtra();
    };
}

void KXPopupLabelKnob::placeValueLabel()
{
    if (valueLabel == nullptr)
        return;

    const float width = localFloatBounds.getWidth(), height = localFloatBounds.getHeight();
    const float lw = valueLabel->labelWidth, lh = valueLabel->labelHeight, gap = valueLabel->labelGap;
    const float x = (float) getX() + labelXFactor * width - lw / 2.0f;
    const float y = placeLabelBelow ? (float) getY() + height + labelYFactor * height + gap
                                    : (float) getY() - labelYFactor * height - gap - lh;
    valueLabel->setBoundsFloat (x, y, lw, lh);
}

void KXPopupLabelKnob::updateValueLabel()
{
    if (valueLabel == nullptr)
        return;

    valueLabel->setValue ((float) getValue());

    if (valueLabel->isVisible())
        placeValueLabel();
}

void KXPopupLabelKnob::showValueLabel()
{
    valueLabel->setVisible (shouldDisplayPopupLabels);
}

void KXPopupLabelKnob::timerCallback()
{
    stopTimer();

    if (! hasActiveLabel())
        return;

    if (! valueLabel->isVisible())
    {
        placeValueLabel();
        updateValueLabel();
        showValueLabel();
    }
    else if (! isMouseOverOrDragging())
    {
        valueLabel->setVisible (false);
    }
}

void KXPopupLabelKnob::mouseEnter (const juce::MouseEvent& e)
{
    startTimer (hoverDelayMilliseconds);
    juce::Slider::mouseEnter (e);
}

void KXPopupLabelKnob::mouseExit (const juce::MouseEvent& e)
{
    stopTimer();

    if (hasActiveLabel() && ! valueLabel->hidePending)
        valueLabel->setVisible (false);

    juce::Slider::mouseExit (e);
}

void KXPopupLabelKnob::mouseDown (const juce::MouseEvent& e)
{
    stopTimer();

    if (additionalOnMouseDown)
        additionalOnMouseDown();

    if (! isHostReservedMouseChord (e.mods))
        juce::Slider::mouseDown (e);

    if (! hasActiveLabel())
        return;

    showValueLabel();
    updateValueLabel();

    if (e.mods.isAltDown())
        valueLabel->startTimedHide();
}

void KXPopupLabelKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::Slider::mouseDrag (e);

    if (! hasActiveLabel())
        return;

    showValueLabel();
    valueLabel->cancelTimedHide();
    updateValueLabel();
}

void KXPopupLabelKnob::mouseUp (const juce::MouseEvent& e)
{
    if (isHostReservedMouseChord (e.mods))
        return;

    juce::Slider::mouseUp (e);

    if (! hasActiveLabel())
        return;

    if (e.mods.isAltDown())
        valueLabel->startTimedHide();
    else
        valueLabel->setVisible (false);
}

void KXPopupLabelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::Slider::mouseDoubleClick (e);

    if (! hasActiveLabel())
        return;

    showValueLabel();
    updateValueLabel();
    valueLabel->startTimedHide();
}
