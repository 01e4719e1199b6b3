#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>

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
} // namespace test_support
