/*
 * Pairs a horizontal slider with a value label held by pointer. Mouse events pass through
 * labelMouse, which runs the normal slider behaviour and calls showValueLabel and updateValueLabel
 * when the label should appear or change. The hover timer starts on entry, stops on exit or press,
 * and otherwise ends in timerCallback, which brings the label up.
 */
#include "KX_core/value_popups/PopupLabelSlider.h"

PopupLabelSlider::PopupLabelSlider()
{
    setWantsKeyboardFocus (true);
    onValueChange = [this] { labelMouse.valueChanged(); };
}

PopupLabelSlider::~PopupLabelSlider()
{
    stopTimer();
}

// Needs a non-null valueLabel, which placeValueLabel checks. For a slider 20 high at y = 100, a
// label 18 high, gap 4 and labelYFactor 0, the label's top is 100 - 4 - 18 = 78 above or 100 + 20
// + 4 = 124 below.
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
    // Passing false brings the label forward without giving it keyboard focus.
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
    labelMouse.mouseEnter (e, hoverDelayMilliseconds);
}

void PopupLabelSlider::mouseExit (const juce::MouseEvent& e)
{
    labelMouse.mouseExit (e);
}

void PopupLabelSlider::mouseDown (const juce::MouseEvent& e)
{
    labelMouse.mouseDown (e, additionalOnMouseDown);
}

void PopupLabelSlider::mouseDrag (const juce::MouseEvent& e)
{
    // With false, a drag does not show the label again; the press has done that, and the drag only
    // refreshes it.
    labelMouse.mouseDrag (e, false);
}

void PopupLabelSlider::mouseUp (const juce::MouseEvent& e)
{
    labelMouse.mouseUp (e);
}

void PopupLabelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    labelMouse.mouseDoubleClick (e);
}
