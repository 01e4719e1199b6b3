/*
 * Generates sine test buffers and measures their peaks at one shared sample rate, and passes on
 * the comparison helpers of test_support.
 */
#pragma once

#include "common/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>

namespace effects_test
{
constexpr double sampleRate = 48000.0;

/** A sine of the given amplitude and frequency on every channel, starting at sample offset. */
inline void fillSine (juce::AudioBuffer<float>& buffer, float amplitude, double frequency, int offset = 0)
{
    // The phase comes from the absolute sample index, in double precision, so blocks filled with
    // offsets 0, 256, 512 join into one continuous sine.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (offset + i) / sampleRate));
}

inline juce::AudioBuffer<float> sineBuffer (int channels, int samples, float amplitude, double frequency = 1000.0)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    fillSine (buffer, amplitude, frequency);
    return buffer;
}

inline float peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
{
    // A negative length stands for everything from start to the end of the buffer.
    if (length < 0)
        length = buffer.getNumSamples() - start;
    return buffer.getMagnitude (channel, start, length);
}

using test_support::allFinite;
using test_support::bitIdentical;
} // namespace effects_test
