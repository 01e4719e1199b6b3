#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

namespace audio_file_data
{
/**
    Multi-channel sample storage: separate channels of equal length in one allocation.

    Copying copies the samples; moving keeps them where they are. New storage is zeroed.
*/
template <typename SampleType>
class ChannelArrayBuffer
{
public:
    ChannelArrayBuffer() = default;

    ChannelArrayBuffer (int numChannelsToAllocate, int numFramesToAllocate)
        : numChannels (juce::jmax (0, numChannelsToAllocate)),
          numFrames (juce::jmax (0, numFramesToAllocate)),
          samples ((size_t) numChannels * (size_t) numFrames, SampleType())
    {
        if (numChannels == 0 || numFrames == 0)
            numChannels = numFrames = 0;
    }

    int getNumChannels() const noexcept { return numChannels; }
    int getNumFrames() const noexcept { return numFrames; }
    bool isEmpty() const noexcept { return numFrames == 0; }

    SampleType* getChannel (int channel) noexcept
    {
        jassert (juce::isPositiveAndBelow (channel, numChannels));
        return samples.data() + (size_t) channel * (size_t) numFrames;
    }

    const SampleType* getChannel (int channel) const noexcept
    {
        jassert (juce::isPositiveAndBelow (channel, numChannels));
        return samples.data() + (size_t) channel * (size_t) numFrames;
    }

    SampleType getSample (int channel, int frame) const noexcept
    {
        jassert (juce::isPositiveAndBelow (frame, numFrames));
        return getChannel (channel)[frame];
    }

private:
    int numChannels = 0, numFrames = 0;
    std::vector<SampleType> samples;
};

/** Decoded audio: a sample rate and its frames. A rate of 0 or no frames means "no audio". */
struct AudioFileData
{
    double sampleRate = 0.0;
    ChannelArrayBuffer<float> frames;

    bool isEmpty() const noexcept { return ! (sampleRate > 0.0) || frames.isEmpty(); }
    double getLengthInSeconds() const noexcept { return sampleRate > 0.0 ? frames.getNumFrames() / sampleRate : 0.0; }
};

/** A copy of every channel and sample of buffer, tagged with sampleRate. */
AudioFileData fromAudioBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** An owning copy of the first maxChannels channels (all of them when negative). */
juce::AudioBuffer<float> toAudioBuffer (const AudioFileData& data, int maxChannels = -1);
} // namespace audio_file_data
