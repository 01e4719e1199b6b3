#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace dsputils
{
/**
    Brings a buffer whose peak is above 1 down to a peak of 1, in double precision, and returns
    the factor it divided by (1 when it left the buffer alone).

    An impulse response is a shape whose loudness is set afterwards; finite float samples can
    still reach 3.4e38, and then their energy, a filter over them or a convolution with them
    overflows a float. Divided in double, even a factor near the float limit keeps every sample's
    precision (its float reciprocal would be subnormal, which flushes to zero on the audio path).
*/
inline double scaleToUnitPeak (juce::AudioBuffer<float>& buffer) noexcept
{
    double peak = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs ((double) samples[i]));
    }

    if (! (peak > 1.0) || ! std::isfinite (peak))
        return 1.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = (float) ((double) samples[i] / peak);
    }

    return peak;
}
} // namespace dsputils
