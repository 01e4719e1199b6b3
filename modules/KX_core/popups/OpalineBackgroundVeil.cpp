/*
 * Paints a translucent black cover and reports presses on it through a callback, if one is set.
 */
#include "KX_core/popups/OpalineBackgroundVeil.h"

void OpalineBackgroundVeil::mouseDown (const juce::MouseEvent&)
{
    if (callbackOnMouseDown)
        callbackOnMouseDown();
}

void OpalineBackgroundVeil::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (alpha));

    if (! rounded)
    {
        g.fillRect (localFloatBounds);
        return;
    }

    // Stores the derived radius in the member, overwriting it on each rounded paint unless the
    // owner has fixed it.
    if (! useFixedCornerRadius)
        cornerRadius = juce::jmin (localFloatBounds.getWidth(), localFloatBounds.getHeight()) * cornerRadiusFactor;

    g.fillRoundedRectangle (localFloatBounds, cornerRadius);
}
