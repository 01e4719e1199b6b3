#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace test_support
{
/** Block blockIndex of a steady sine that runs on across blocks of the buffer's length, each
    channel a radian further in phase, so the channels differ. */
inline void fillSineBlock (juce::AudioBuffer<float>& buffer, int blockIndex, float amplitude, double radiansPerSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (radiansPerSample * (blockIndex * buffer.getNumSamples() + i) + ch));
}

/** True when both buffers have the same shape and the same bits in every sample. */
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

/** False when any sample of any channel is NaN or infinite. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

/** White noise, uniform in [-0.5, 0.5]; the same seed gives the same samples. */
inline std::vector<float> noise (int length, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

/** RMS of samples [begin, end) of x; 0 for an empty range. */
inline double rms (const std::vector<float>& x, int begin, int end)
{
    double sum = 0.0;
    for (int i = begin; i < end; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / std::max (1, end - begin));
}

/** Least-squares slope, in dB per second, of the level of x in windows of windowSamples from
    firstSample on: how fast a reverb tail decays. */
inline double levelSlopeDbPerSecond (const std::vector<float>& x, double sampleRate, int firstSample, int windowSamples)
{
    std::vector<double> times, levels;
    for (int start = firstSample; start + windowSamples <= (int) x.size(); start += windowSamples)
    {
        times.push_back (start / sampleRate);
        levels.push_back (20.0 * std::log10 (rms (x, start, start + windowSamples)));
    }

    const double n = (double) times.size();
    const double meanT = std::accumulate (times.begin(), times.end(), 0.0) / n;
    const double meanL = std::accumulate (levels.begin(), levels.end(), 0.0) / n;
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < times.size(); ++i)
    {
        num += (times[i] - meanT) * (levels[i] - meanL);
        den += (times[i] - meanT) * (times[i] - meanT);
    }
    return num / den;
}
} // namespace test_support
