/*
 * Makes input for the benchmarks: noise from the caller's generator, WAV files in memory, and a
 * stored signal handed out in blocks. Samples are drawn channel after channel, so the same seed
 * and buffer shape give the same noise.
 */
#include "common/BenchSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace bench_support
{
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float gain)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, gain * (random.nextFloat() - 0.5f));
}

juce::MemoryBlock makeWavImage (const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock image;

    // The writer completes the file's header when it is deleted.
    if (const std::unique_ptr<juce::AudioFormatWriter> writer { juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (image, false), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0) })
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());

    // Still empty if no writer could be made, for instance for a bit depth that WAV does not
    // support.
    jassert (! image.isEmpty());
    return image;
}

LoopingSignal::LoopingSignal (int numChannels, int numSamples, const std::function<float (int, int)>& sampleAt)
    : source (numChannels, numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            source.setSample (ch, i, sampleAt (ch, i));
}

// A block is never split at the wrap: with 1000 samples and blocks of 300, the fourth block starts
// again at 0 and the last 100 samples go unused.
void LoopingSignal::next (juce::AudioBuffer<float>& block)
{
    const auto length = block.getNumSamples();
    // A longer block would read past the end of the signal even from offset 0.
    jassert (length <= source.getNumSamples());
    if (offset + length > source.getNumSamples())
        offset = 0;

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, source, ch % source.getNumChannels(), offset, length);
    offset += length;
}
} // namespace bench_support
