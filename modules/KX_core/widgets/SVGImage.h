#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

#include <functional>
#include <memory>

/** Draws a compiled-in SVG resource stretched into its float rectangle, and reports clicks.
    A resource that is absent or does not parse draws nothing; clicks are still reported. */
class SVGImage : public FloatPrecisionComponent
{
public:
    SVGImage (const juce::String& componentName, const juce::String& resourceIdentifier);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::unique_ptr<juce::Drawable> drawable;
    std::function<void()> onClick = [] {};
};
