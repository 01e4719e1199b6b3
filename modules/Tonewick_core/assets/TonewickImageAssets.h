#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

/** Asset-set tag of the product family's images, appended to a name to make its image-cache key. */
inline constexpr const char* tonewickAssetsTag = "@tonewick_assets";

/** The compiled-in image whose resource identifier is resourceName (exact, case-sensitive),
    decoded once and kept in juce::ImageCache under resourceName + tonewickAssetsTag.
    An absent resource or bytes that do not decode give an invalid image, which is not cached. */
juce::Image getImageFromAssets (const juce::String& resourceName);

/** The compiled-in image for a logical name of the family kit ("FaderHandle", "SettingsUp",
    "CAB_off", ...); a name that is not in the logical table is taken as a resource identifier.
    Cached under logicalName + tonewickAssetsTag (the CAB_ rows also under the resource's key). */
juce::Image getImageFromAssets (const char* logicalName);

/** The resource identifier of one film-strip frame: the prefix, the frame number padded with
    zeros to three digits (longer numbers as they are), then "_png": (7, "Dial") -> Dial007_png. */
std::string knobDialFrameIdentifier (int frameNumber, const std::string& prefix);

/** One frame of a film-strip knob, cached under "KnobAsset_" + identifier + tonewickAssetsTag. */
juce::Image getKnobDialImageFromAssetsForNo (int frameNumber, std::string prefix);
