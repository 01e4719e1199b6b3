#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace test_support
{
/** A WAV file image of the given channels, as the product compiles its audio in or a user's
    file holds it; 32-bit float unless bitsPerSample says otherwise. */
inline juce::MemoryBlock makeWavImage (const float* const* channels, int numChannels, int numSamples,
                                       double sampleRate, int bitsPerSample = 32)
{
    juce::MemoryBlock image;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (image, false), sampleRate,
                                 (unsigned int) numChannels, bitsPerSample, {}, 0));
        jassert (writer != nullptr);
        writer->writeFromFloatArrays (channels, numChannels, numSamples);
    }
    return image;
}

inline juce::MemoryBlock makeWavImage (const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample = 32)
{
    return makeWavImage (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                         sampleRate, bitsPerSample);
}

/** Channels given as equally long vectors. */
inline juce::MemoryBlock makeWavImage (const std::vector<std::vector<float>>& channels, double sampleRate,
                                       int bitsPerSample = 32)
{
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());
    return makeWavImage (pointers.data(), (int) pointers.size(), channels.empty() ? 0 : (int) channels[0].size(),
                         sampleRate, bitsPerSample);
}
} // namespace test_support
