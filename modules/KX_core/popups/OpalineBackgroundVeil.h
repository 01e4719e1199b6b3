#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

#include <functional>

/** Dims what lies behind an open pop-up: black at `alpha` over its float rectangle, with rounded
    corners unless `rounded` is off. A press on the veil runs callbackOnMouseDown. */
class OpalineBackgroundVeil : public FloatPrecisionComponent
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> callbackOnMouseDown = [] {};
    bool rounded = true;
    bool useFixedCornerRadius = false;
    float cornerRadiusFactor = 0.025f;
    float cornerRadius = 1.0f;
    float alpha = 0.8f;
};
