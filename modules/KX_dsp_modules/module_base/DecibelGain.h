#pragma once

namespace kx
{
/** Levels above this many dB are held there: no setting may turn a signal infinite. */
inline constexpr float decibelGainCeiling = 100.0f;

/** The one decibel rule of the code base: 10^(dB/20) above -100 dB, silence at or below it. A
    value that is not a number, or infinite, also gives silence, and finite values above
    decibelGainCeiling are held there: a corrupt setting must never turn the output infinite. */
float decibelGain (float decibels) noexcept;

/** The same rule with another silence floor (the noise gate reaches down to -200 dB). */
float decibelGain (float decibels, float silenceDecibels) noexcept;
} // namespace kx
