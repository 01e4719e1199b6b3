#pragma once

#include <juce_core/juce_core.h>

/** How many of the seven segments of a level meter are lit for a level (0..1): the segments up to
    and including number n = level x 7 rounded to the nearest integer (halves to even), counted from
    0. So a level of 0 lights the first segment (the meter reads as on and idle), 0.5 lights five,
    from 11/14 up all seven are lit, and only a level below -1/14 lights none. */
inline int litLevelMeterSegments (float level) noexcept
{
    return juce::jlimit (0, 7, juce::roundToInt (level * 7.0f) + 1);
}
