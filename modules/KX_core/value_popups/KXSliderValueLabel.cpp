/*
 * Turns a number into text, paints it in a rounded box and can hide itself after a delay. setValue
 * only stores the text and repaints; showing and placing are left to the code that uses the label.
 * The timed-hide methods share one timer and hidePending, which they keep true while a hide counts
 * down so that mouse-exit handling can leave the label to it.
 */
#include "KX_core/value_popups/KXSliderValueLabel.h"

#include "KX_core/value_popups/ValueLabelText.h"

KXSliderValueLabel::KXSliderValueLabel (juce::Colour text, juce::Colour background, juce::Colour outline,
                                        float fontHeight)
    : fontHeightFactor (fontHeight), textColour (text), backgroundColour (background), outlineColour (outline)
{
    // A label over a neighbouring control must not take that control's hover or clicks.
    setInterceptsMouseClicks (false, false);
}

KXSliderValueLabel::~KXSliderValueLabel()
{
    stopTimer();
}

void KXSliderValueLabel::setValue (float value)
{
    // A custom textFromValue gets the raw value; valueMultiplier and stripTrailingZero apply only
    // to the standard formatting.
    if (textFromValue)
        valueText = textFromValue (value, numDecimals);
    else
        valueText = formatValueLabelText (value, valueMultiplier, numDecimals, stripTrailingZero);

    repaint();
}

void KXSliderValueLabel::timerCallback()
{
    stopTimer();
    hidePending = false;
    setVisible (false);
}

void KXSliderValueLabel::startTimedHide()
{
    // Calling this during a countdown restarts the full delay.
    startTimer (timedHideMilliseconds);
    hidePending = true;
}

void KXSliderValueLabel::cancelTimedHide()
{
    stopTimer();
    hidePending = false;
}

void KXSliderValueLabel::paint (juce::Graphics& g)
{
    const auto r = localFloatBounds;
    const float h = r.getHeight();
    const float corner = 0.18f * h;

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (r, 1.6f * corner);

    if (drawOutline && ! outlineColour.isTransparent())
    {
        const auto shrunk = [&r] (float inset)
        {
            return juce::Rectangle<float> (r.getX() + inset, r.getY() + inset,
                                           juce::jmax (0.0f, r.getWidth() - 2.0f * inset),
                                           juce::jmax (0.0f, r.getHeight() - 2.0f * inset));
        };

        // The outline is the ring left between two fills. At h = 20 the insets are 1.2 and 3, so
        // with an opaque background a band 1.8 wide keeps the outline colour.
        g.setColour (outlineColour);
        g.fillRoundedRectangle (shrunk (0.06f * h), 1.2f * corner);
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (shrunk (0.15f * h), corner);
    }

    g.setColour (textColour);
    g.setFont ((*fonts)[0].withHeight (fontHeightFactor * h));
    g.drawText (valueText + suffix, r, juce::Justification::centred, true);
}
