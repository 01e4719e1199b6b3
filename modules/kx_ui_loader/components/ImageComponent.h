#pragma once

#include "kx_ui_loader/loader/ComponentMetadata.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KorvaneDigital::UILoading
{
/** A still image of a skin ("IMAGE"), drawn stretched into its exact rectangle. */
class ImageComponent : public juce::Component
{
public:
    ImageComponent (const juce::String& name, juce::Image image);

    const juce::Image& getImage() const noexcept { return image; }
    void paint (juce::Graphics& g) override;

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageComponent)
};

/** An image that slides between two points of the design ("TWEENABLE"): value 0 puts its top
    left corner at (minX, minY), value 1 at (maxX, maxY). */
class TweenableComponent : public ImageComponent
{
public:
    TweenableComponent (const ComponentMetadata& metadata, juce::Image image);

    /** Clamps to 0...1, moves the design position and asks for a new placement. */
    void setNormalizedValue (float newValue);
    float getNormalizedValue() const noexcept { return value; }

    /** Places the component again after its design position changed; set by its factory. */
    std::function<void()> onNewPositionNeeded;

private:
    const int minX, minY, maxX, maxY;
    float value = 0.0f;
};
} // namespace KorvaneDigital::UILoading
