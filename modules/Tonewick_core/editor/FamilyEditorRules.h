#pragma once

#include <juce_core/juce_core.h>

/** The family editor's window and meter rules as plain arithmetic. */
namespace FamilyEditorRules
{
constexpr float aspectRatio = 0.71316874f;
constexpr float designWidth = 2430.0f;
constexpr float designHeight = 1733.0f;
constexpr int minWidth = 502, minHeight = 358, maxWidth = 5020, maxHeight = 3580;
constexpr float meterDecay = 0.95f;
constexpr juce::int64 clipHoldMilliseconds = 2000;

/** The first width: the saved width, narrowed so the height fits 0.9 of the primary display's
    user area. */
inline int startWidth (int savedWidth, int primaryUserAreaHeight)
{
    int w = savedWidth;
    if (primaryUserAreaHeight > 0 && (float) w * aspectRatio > 0.9f * (float) primaryUserAreaHeight)
        w = (int) (0.9f * (float) primaryUserAreaHeight / aspectRatio);
    return w;
}

/** The level a meter shows after a new peak: the larger of the peak and the shown level decayed
    by 5 %, so a steady tone reads steady and the meter never shows less than the latest peak. */
inline float nextMeterLevel (float shown, float peak)
{
    return juce::jmax (peak, meterDecay * shown);
}

/** Whether a clip mark set at clipTime has run out at now. */
inline bool clipMarkExpired (juce::int64 clipTime, juce::int64 now)
{
    return now - clipTime >= clipHoldMilliseconds;
}

/** The LED background's alpha for a fade step: dark for the first half, then linear to 1. */
inline float ledBackgroundAlpha (int step, int steps)
{
    return steps > 0 ? juce::jmax (0.0f, 2.0f * (float) step / (float) steps - 1.0f) : 0.0f;
}
} // namespace FamilyEditorRules
