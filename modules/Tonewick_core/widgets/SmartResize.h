#pragma once

#include <juce_core/juce_core.h>

/** Sizes for pop-up menu items from the editor's size: a wanted size, never below a minimum,
    unless the editor (less factor of it) is itself narrower than that minimum. */
struct SmartResize
{
    float factor = 0.0f, width = 0.0f, height = 0.0f;

    float calculateAdjustedWidth (float value, float minimum) const { return adjusted (width, value, minimum); }
    float calculateAdjustedHeight (float value, float minimum) const { return adjusted (height, value, minimum); }
    float calculateRelativeXPosition (float a, float b, float c) const { return width - ((width - (a + b)) + c); }
    float calculateRelativeYPosition (float a, float b, float c) const { return height - ((height - (a + b)) + c); }

private:
    float adjusted (float size, float value, float minimum) const
    {
        const float shrink = factor < 0.0f ? 1.0f : 1.0f - juce::jmin (factor, 1.0f);
        const float available = shrink * size;
        return available < minimum ? available : juce::jmax (value, minimum);
    }
};
