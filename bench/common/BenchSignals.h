#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace bench_support
{
/** Every sample of the buffer: gain * (uniform noise in [-0.5, 0.5)), channel after channel. */
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float gain = 1.0f);

/** The buffer written as a WAV file in memory, as compiled-in audio or a user's file holds it. */
juce::MemoryBlock makeWavImage (const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample);

/**
    A test signal handed out block after block, started again from its beginning when a block
    would run past its end: a module under test always gets fresh input, never its own output.
*/
class LoopingSignal
{
public:
    /** numChannels x numSamples of sampleAt (channel, sampleIndex), channel after channel. */
    LoopingSignal (int numChannels, int numSamples, const std::function<float (int, int)>& sampleAt);

    /** Copies the next block's worth into the block; its channel c comes from the signal's
        channel c modulo the signal's channel count. */
    void next (juce::AudioBuffer<float>& block);

private:
    juce::AudioBuffer<float> source;
    int offset = 0;
};
} // namespace bench_support
