#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A work buffer that adapts audio between one and two channels. Keeps its allocation from block
    to block: size it once at preparation with the largest block and channel count, and later
    calls with smaller sizes allocate nothing. */
class OpalineBuffer
{
public:
    /** Resizes (reusing the allocation when it is large enough) and clears. */
    void setBufferConfig (int numSamples, int numChannels);

    /** Channel 0 from the source's channel 0; channel 1, when this buffer has it, from the source's
        channel 1 (or channel 0 of a mono source). */
    void copyAdaptiveFrom (const juce::AudioBuffer<float>& source);

    /** Scales the source in place by -6 dB, then writes the sum of its first two channels into
        channel 0. The source is changed on purpose: the caller's dry path carries the scaling. */
    void makeMonoFromStereo (juce::AudioBuffer<float>& source);

    juce::AudioBuffer<float> buf;
};

/** Copies between channel layouts: mono into two channels feeds both, two channels into mono
    gives their plain sum, otherwise channel by channel. Copies no more samples than both hold. */
void copyBufferForAllChannelConfigsFromTo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);
