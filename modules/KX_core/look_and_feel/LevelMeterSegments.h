#pragma once

#include <juce_core/juce_core.h>

/** How many of the seven segments of a settings-style level meter are lit for a level (0..1):
    level x 7 rounded to the nearest integer (halves to even), clamped to 0..7. Silence lights
    none and full scale lights all seven. */
inline int litLevelMeterSegments (float level) noexcept
{
    return juce::jlimit (0, 7, juce::roundToInt (level * 7.0f));
}
