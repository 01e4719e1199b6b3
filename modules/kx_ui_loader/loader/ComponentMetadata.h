#pragma once

#include <juce_core/juce_core.h>

namespace KorvaneDigital::UILoading
{
/** One element of a skin layout as the loader read it (see UILoader.h for the format). Texts
    default to empty, numbers to 0. Factories get it by reference; components that need it later
    keep a copy. */
struct ComponentMetadata
{
    juce::String type;
    juce::String name;
    juce::String file;
    juce::String file2x;
    juce::String fileNamePrefix;
    juce::String fileNameSuffix;
    juce::String fileNameSuffix2x;
    juce::String imageType;
    juce::String hitboxMask;
    int x = 0, y = 0, width = 0, height = 0;
    int numberOfFrames = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};
} // namespace KorvaneDigital::UILoading
