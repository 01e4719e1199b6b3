#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KorvaneDigital::UILoading
{
/** Lets image components ignore clicks on the transparent parts of a mask image, which is
    stretched over the whole component. */
struct HitBoxMaskTester
{
    static constexpr juce::uint8 defaultThreshold = 127;

    /** False outside the component or when it takes no clicks itself; true everywhere when the
        mask is not valid; else whether the mask's alpha at the point is above the threshold. */
    static bool hitTest (const juce::Component& component, int x, int y, const juce::Image& mask,
                         juce::uint8 alphaThreshold = defaultThreshold);
};

/** The normal and the double-resolution images of a component, for displays of scale 1 and
    above 1. */
struct ScaledImageSet
{
    std::vector<juce::Image> images[2];

    ScaledImageSet() = default;
    ScaledImageSet (juce::Image normal, juce::Image doubled)
    {
        images[0].push_back (std::move (normal));
        images[1].push_back (std::move (doubled));
    }
    ScaledImageSet (std::vector<juce::Image> normal, std::vector<juce::Image> doubled)
    {
        images[0] = std::move (normal);
        images[1] = std::move (doubled);
    }

    /** Whether the component lies on a display of scale above 1. */
    static bool shouldUse2x (juce::Component& component);

    /** Draws frame index of the set the display asks for; nothing when it is missing. */
    void draw (juce::Graphics& g, juce::Component& component, int index) const;
};
} // namespace KorvaneDigital::UILoading
