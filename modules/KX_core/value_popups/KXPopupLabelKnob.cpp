/*
 * Ties a rotary slider's mouse events, hover timer and value changes to a value label held by
 * pointer. Mouse events go through labelMouse, which runs the normal slider behaviour and calls
 * back into showValueLabel and updateValueLabel. Nothing appears until valueLabel is set, and the
 * process-wide flag is applied at the moment of showing.
 */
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

// Takes the slider's single onValueChange slot, so assigning that slot directly cuts the label
// off. onValueChangeExtra is the hook for further work, and it runs after the label has the new
// value.
void KXPopupLabelKnob::setValueChangeLambda()
{
    onValueChange = [this]
    {
        labelMouse.valueChanged();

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
    // These are the parent's coordinates. A 50 by 50 knob at (100, 200) with a 40 by 20 label, gap
    // 5 and default factors gives x = 100 + 22 - 20 = 102 and y = 200 - 6 - 5 - 20 = 169.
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
        // updateValueLabel skips placement while the label is hidden, so without this call it
        // would appear at its old position.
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
    labelMouse.mouseEnter (e, hoverDelayMilliseconds);
}

void KXPopupLabelKnob::mouseExit (const juce::MouseEvent& e)
{
    labelMouse.mouseExit (e);
}

void KXPopupLabelKnob::mouseDown (const juce::MouseEvent& e)
{
    labelMouse.mouseDown (e, additionalOnMouseDown);
}

void KXPopupLabelKnob::mouseDrag (const juce::MouseEvent& e)
{
    labelMouse.mouseDrag (e, true);
}

void KXPopupLabelKnob::mouseUp (const juce::MouseEvent& e)
{
    labelMouse.mouseUp (e);
}

void KXPopupLabelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    labelMouse.mouseDoubleClick (e);
}
