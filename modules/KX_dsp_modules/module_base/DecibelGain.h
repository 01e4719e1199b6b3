#pragma once

namespace kx
{
/** The effect modules' decibel rule: 10^(dB/20) above -100 dB, silence at or below it. A value
    that is not a number, or infinite, also gives silence, and finite values above +100 dB are
    held there: a corrupt setting must never turn the output infinite. */
float decibelGain (float decibels) noexcept;
} // namespace kx
