#pragma once

#include "kx_ui_loader/components/SkinFrames.h"
#include "kx_ui_loader/loader/ComponentMetadata.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KorvaneDigital::UILoading
{
/** A still image of a skin ("IMAGE"), drawn into its exact rectangle. */
class ImageComponent : public juce::Component,
                       public SkinFrames
{
public:
    ImageComponent (const juce::String& name, juce::Image image, juce::Image mask = {}, juce::Image hitMask = {});

    juce::Image getImage() const { return hasFrame (0) ? getSourceFrames().front() : juce::Image(); }
    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override { return hitTestMask (x, y); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageComponent)
};

/** An image that slides between two points of the design ("TWEENABLE"): value 0 puts its top
    left corner at (minX, minY), value 1 at (maxX, maxY). */
class TweenableComponent : public ImageComponent
{
public:
    TweenableComponent (const ComponentMetadata& metadata, juce::Image image, juce::Image mask = {}, juce::Image hitMask = {});

    /** Clamps to 0...1, moves the design position and asks for a new placement. */
    void setNormalizedValue (float newValue);
    float getNormalizedValue() const noexcept { return value; }

    /** Places the component again after its design position changed; set by its factory. */
    std::function<void()> onNewPositionNeeded;

private:
    const int minX, minY, maxX, maxY;
    std::atomic<float> value { 0.0f };
};
} // namespace KorvaneDigital::UILoading
