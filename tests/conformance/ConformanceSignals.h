#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

namespace conformance
{
/** Output samples that a host must never receive: NaN, infinite or denormal. */
inline int countBadSamples (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    int bad = 0;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = buffer.getSample (channel, i);
            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                ++bad;
        }
    return bad;
}

/** Uniform noise of the given peak on every channel. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, int numSamples, std::mt19937& random, float peak = 0.5f)
{
    std::uniform_real_distribution<float> noise (-peak, peak);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, noise (random));
}

/** A plucked low A: decaying harmonics of 110 Hz peaking near 0.3, sample i of it at `rate`. */
inline float pluckedNoteSample (int i, double rate)
{
    const auto t = (double) i / rate;
    double x = 0.0;
    for (int k = 1; k <= 12; ++k)
        x += std::sin (juce::MathConstants<double>::twoPi * 110.0 * k * t) * std::exp (-(2.0 + 0.6 * k) * t) / k;
    return (float) (0.15 * x);
}

/** The largest magnitude over the first numChannels channels. */
inline float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples)
{
    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, start, numSamples));
    return peak;
}
} // namespace conformance
