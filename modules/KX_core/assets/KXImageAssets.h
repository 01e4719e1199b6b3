#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** Asset-set tag of the maker's core kit, appended to a name to make its image-cache key. */
inline constexpr const char* kxCoreAssetsTag = "@korvane_kxcore_assets";

/** A compiled-in image of the core kit by logical name: "SettingsLogo", "MainMenu" or "info".
    Decoded once and kept in juce::ImageCache while it stays there; any other name, or bytes that
    do not decode, give an invalid image, which is not cached (the next call tries again). */
juce::Image getKXImageFromAssets (const char* logicalName);

/** One call per image of the core kit, each decoding it into the image cache (any thread). */
std::vector<std::function<juce::Image()>> kxImageDecodes();
