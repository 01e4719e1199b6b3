#include "audio_file_data/AudioFileData.h"

namespace audio_file_data
{
AudioFileData fromAudioBuffer (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    AudioFileData result;
    result.sampleRate = sampleRate;
    result.frames = ChannelArrayBuffer<float> (buffer.getNumChannels(), buffer.getNumSamples());

    for (int channel = 0; channel < result.frames.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copy (result.frames.getChannel (channel), buffer.getReadPointer (channel),
                                           result.frames.getNumFrames());

    return result;
}

juce::AudioBuffer<float> toAudioBuffer (const AudioFileData& data, int maxChannels)
{
    const auto available = data.frames.getNumChannels();
    const auto channels = maxChannels < 0 ? available : juce::jmin (available, maxChannels);
    juce::AudioBuffer<float> result (channels, data.frames.getNumFrames());

    for (int channel = 0; channel < channels; ++channel)
        result.copyFrom (channel, 0, data.frames.getChannel (channel), data.frames.getNumFrames());

    return result;
}
} // namespace audio_file_data
