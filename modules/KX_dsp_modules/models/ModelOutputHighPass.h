#pragma once

#include <cmath>

namespace KorvaneDigital
{
/** Two-channel state-variable high-pass (topology-preserving transform) that takes the DC and
    sub-sonic drift off a model's output. Cutoff and Q are fixed; prepare() sets the rate. */
class ModelOutputHighPass
{
public:
    static constexpr float cutoffHz = 1.0f;
    static constexpr float q = 0.70710678f;

    void prepare (double sampleRate) noexcept
    {
        const auto g = std::tan (3.1415927f * cutoffHz / (float) sampleRate);
        const auto k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        ak = (g + k) * a1;
        reset();
    }

    void reset() noexcept
    {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }

    /** Gives channel `to` (0 or 1) the filter state of channel `from`. */
    void copyChannelState (int from, int to) noexcept
    {
        if (from < 0 || from > 1 || to < 0 || to > 1)
            return;
        s1[to] = s1[from];
        s2[to] = s2[from];
    }

    /** Filters channel 0 or 1 in place. */
    void process (int channel, float* samples, int numSamples) noexcept
    {
        auto z1 = s1[channel], z2 = s2[channel];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto e = samples[i] - z2;
            const auto y = a1 * e - ak * z1;
            const auto nextZ1 = 2.0f * (a1 * z1 + a2 * e) - z1;
            const auto nextZ2 = 2.0f * (z2 + a2 * z1 + a3 * e) - z2;
            z1 = nextZ1;
            z2 = nextZ2;
            samples[i] = y;
        }
        s1[channel] = z1;
        s2[channel] = z2;
    }

    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, ak = 0.0f;
    float s1[2] {}, s2[2] {};
};
} // namespace KorvaneDigital
