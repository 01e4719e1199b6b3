#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace dsputils
{
/**
    Guards against samples that are not numbers. A host or another plug-in may hand over NaN and
    infinities, and a recurrent state that takes one in keeps it for good: the chain's entry
    cleans what arrives, and each module with state drops a block (and its state) that went bad.

    The tests look at the exponent bits with integer operations, so they vectorise and stay true
    to the bits under any floating-point mode.
*/
constexpr std::uint32_t exponentMask = 0x7f800000u;

inline bool isFiniteSample (float sample) noexcept
{
    return (std::bit_cast<std::uint32_t> (sample) & exponentMask) != exponentMask;
}

/** A setting that is not finite (a corrupt state) replaced before any limit applies. */
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** A share clamped to [0, 1], NaN falling to 0 (fully dry where it is a mix share). */
inline float clampShare (float x) noexcept
{
    return x >= 0.0f ? std::min (x, 1.0f) : 0.0f;
}

/** True when none of the n samples is NaN or infinite. */
inline bool allFinite (const float* samples, int n) noexcept
{
    std::uint32_t largestExponent = 0;
    for (int i = 0; i < n; ++i)
        largestExponent = std::max (largestExponent, std::bit_cast<std::uint32_t> (samples[i]) & exponentMask);
    return largestExponent != exponentMask;
}

/** Silences each channel that holds a sample that is not finite, leaving the others as they
    are; true when it silenced any. A module calls this at the end of its block and clears its
    state when it returns true. */
inline bool silenceIfNotFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return false;

    auto silenced = false;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        if (! allFinite (buffer.getReadPointer (channel), buffer.getNumSamples()))
        {
            buffer.clear (channel, 0, buffer.getNumSamples());
            silenced = true;
        }
    }
    return silenced;
}

/** Replaces NaN and infinities by silence and holds finite samples within +/-limit. */
inline void makeFinite (float* samples, int n, float limit) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto x = samples[i];
        samples[i] = isFiniteSample (x) ? std::clamp (x, -limit, limit) : 0.0f;
    }
}

/** value when it is a number, otherwise fallback; then held within [low, high]. The float-to-index
    conversions use it: a cast of NaN or of an out-of-range float to int is undefined. */
inline float clampedOr (float value, float low, float high, float fallback) noexcept
{
    return value == value ? std::clamp (value, low, high) : fallback;
}
} // namespace dsputils
