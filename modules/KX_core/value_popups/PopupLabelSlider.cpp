#include "KX_core/value_popups/PopupLabelSlider.h"

PopupLabelSlider::PopupLabelSlider()
{
    setWantsKeyboardFocus (true);
    onValueChange = [this]
    {
        if (valueLabel != nullptr)
        {
            updateValueLabel();
            valueLabel->cancelTimedHide();
        }
    };
}

PopupLabelSlider::~PopupLabelSlider()
{
    stopTimer();
}

void PopupLabelSlider::placeValueLabelAt (float anchorX)
{
    const float height = localFloatBounds.getHeight();
    const float lw = valueLabel->labelWidth, lh = valueLabel->labelHeight, gap = valueLabel->labelGap;
    const float y = placeLabelBelow ? (float) getY() + height + labelYFactor * height + gap
                                    : (float) getY() - labelYFactor * height - gap - lh;
    valueLabel->setBoundsFloat (anchorX - lw / 2.0f, y, lw, lh);
}

void PopupLabelSlider::placeValueLabel()
{
    if (valueLabel != nullptr)
        placeValueLabelAt ((float) getX() + labelXFactor * localFloatBounds.getWidth());
}

void PopupLabelSlider::updateValueLabel()
{
    if (valueLabel == nullptr)
        return;

    valueLabel->setValue ((float) getValue());

    if (valueLabel->isVisible())
        placeValueLabel();
}

void PopupLabelSlider::showValueLabel()
{
    valueLabel->setVisible (shouldDisplayPopupLabels);
    valueLabel->toFront (false);
}

void PopupLabelSlider::timerCallback()
{
    stopTimer();

    if (! hasActiveLabel())
        return;

    placeValueLabel();
    updateValueLabel();
    showValueLabel();
}

void PopupLabelSlider::mouseEnter (const juce::MouseEvent& e)
{
    startTimer (hoverDelayMilliseconds);
    juce::Slider::mouseEnter (e);
}

void PopupLabelSlider::mouseExit (const juce::MouseEvent& e)
{
    stopTimer();

    if (hasActiveLabel() && ! valueLabel->hidePending)
        valueLabel->setVisible (false);

    juce::Slider::mouseExit (e);
}

void PopupLabelSlider::mouseDown (const juce::MouseEvent& e)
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

void PopupLabelSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::Slider::mouseDrag (e);

    if (hasActiveLabel())
        updateValueLabel();
}

void PopupLabelSlider::mouseUp (const juce::MouseEvent& e)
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

void PopupLabelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::Slider::mouseDoubleClick (e);

    if (! hasActiveLabel())
        return;

    showValueLabel();
    updateValueLabel();
    valueLabel->startTimedHide();
}
