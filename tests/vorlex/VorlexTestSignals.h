/*
 * Makes noise and sine buffers and measures them by peak, RMS and finiteness. The generators
 * return vectors, while largestMagnitude and rms take a pointer and a count, so part of a buffer
 * can be measured too. The same seed gives the same noise, so a run repeats exactly.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorlex_test
{
inline std::vector<float> noise (int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) numSamples);
    for (auto& s : samples)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

inline std::vector<float> sine (int numSamples, float amplitude, double frequency, double sampleRate)
{
    std::vector<float> samples ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return samples;
}

// A NaN sample is passed over, because comparing with it is false; allFinite is what reports one.
inline float largestMagnitude (const float* samples, int numSamples)
{
    float largest = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        largest = std::max (largest, std::abs (samples[i]));
    return largest;
}

inline float rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];
    // An empty buffer gives 0 instead of 0 / 0.
    return numSamples > 0 ? (float) std::sqrt (sum / numSamples) : 0.0f;
}

inline bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}
} // namespace vorlex_test
