#pragma once

#include "audio_file_reading/AudioFileReading.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

/**
    Impulse responses inside a saved state: one channel of audio as a WAV file image, carried in
    JUCE's own base-64 text. A state is outside input (projects and presets are shared), so every
    reader here refuses sample rates outside 8 to 384 kHz and never reads more than 15 seconds,
    whatever a forged header or attribute claims.
*/
namespace kx::ir_state
{
constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 384000.0;
constexpr double longestSeconds = 15.0;
/** The most channels a response's file may have (one or two are kept). */
constexpr unsigned int maximumChannelsInFile = 64;

inline bool isAcceptedSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= lowestSampleRate && rate <= highestSampleRate;
}

/** True for a reader whose frames JUCE can step through: 1 to maximumChannelsInFile channels of
    8 to 32 bits. Its readers loop for good on a frame larger than their 5,760-byte buffer (a WAV
    of 2,000 channels), and take an AIFF count above 32767 as billions of channels. */
inline bool hasReadableFrames (const juce::AudioFormatReader& reader) noexcept
{
    return reader.numChannels >= 1 && reader.numChannels <= maximumChannelsInFile && reader.bitsPerSample >= 8
           && reader.bitsPerSample <= 32;
}

/** A rate read from a state: 0 for anything that is not a positive finite number, otherwise
    clamped into the accepted range. */
inline double sanitiseSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return 0.0;

    return juce::jlimit (lowestSampleRate, highestSampleRate, rate);
}

/** The most samples a restored response may hold at this rate. */
inline int maximumSamplesAt (double rate) noexcept
{
    return (int) std::floor (longestSeconds * juce::jlimit (0.0, highestSampleRate, rate));
}

/** Writes the audio's first channel as a one-channel WAV of BitsPerSample bits at sampleRate,
    replacing dest's contents. Leaves dest as it was, and returns false, when the audio has no
    samples or the rate is not a positive number. */
template <int BitsPerSample>
bool saveBufferToMemoryBlock (const juce::AudioBuffer<float>& audio, juce::MemoryBlock& dest, double sampleRate,
                              juce::WavAudioFormat& format)
{
    if (audio.getNumChannels() <= 0 || audio.getNumSamples() <= 0 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return false;

    juce::MemoryBlock image;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (image, false), sampleRate, 1, BitsPerSample, {}, 0));

        if (writer == nullptr)
            return false;

        const float* firstChannel[] = { audio.getReadPointer (0) };

        if (! writer->writeFromFloatArrays (firstChannel, 1, audio.getNumSamples()))
            return false;
    }

    dest = std::move (image);
    return true;
}

/** Resamples every channel of source into dest with a fresh 5-point Lagrange interpolator;
    ratio is input samples per output sample. dest gets source's channels and
    floor (length / ratio) samples (none for a ratio that is not a positive finite number). */
inline void resampleBuffer (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& dest, double ratio)
{
    const auto length = (ratio > 0.0 && std::isfinite (ratio)) ? (int) ((double) source.getNumSamples() / ratio) : 0;

    if (dest.getNumSamples() != length || dest.getNumChannels() != source.getNumChannels())
        dest.setSize (source.getNumChannels(), length, false, false, false);

    dest.clear();

    for (int channel = 0; channel < source.getNumChannels() && length > 0; ++channel)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (channel), dest.getWritePointer (channel), length,
                              source.getNumSamples(), 0);
    }
}

/** Reads WAV bytes into dest at targetSampleRate (resampled when the file's rate differs), at
    most maxSamples of the file when maxSamples is above 0 and never more than 15 seconds.
    Returns false, leaving dest untouched, when the bytes are not a WAV with samples at an
    accepted rate (all of them in the bytes) or the target rate is not an accepted one. */
inline bool loadDataToBuffer (const void* data, size_t size, juce::AudioBuffer<float>& dest, double targetSampleRate,
                              juce::WavAudioFormat& format, int maxSamples)
{
    if (data == nullptr || size == 0 || ! isAcceptedSampleRate (targetSampleRate))
        return false;

    auto opened = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (data, size, true),
                                            { "the plug-in", "WAV" }, format);
    const auto& reader = opened.reader;

    if (reader == nullptr || ! hasReadableFrames (*reader) || reader->lengthInSamples <= 0 || opened.overstatedFrames.has_value()
        || ! isAcceptedSampleRate (reader->sampleRate))
        return false;

    auto count = juce::jmin (reader->lengthInSamples, (juce::int64) maximumSamplesAt (reader->sampleRate));

    if (maxSamples > 0)
        count = juce::jmin (count, (juce::int64) maxSamples);

    const auto channels = juce::jmin (2, (int) reader->numChannels);
    juce::AudioBuffer<float> samples (channels, (int) count);

    if (! reader->read (&samples, 0, (int) count, 0, true, channels > 1))
        return false;

    const auto ratio = reader->sampleRate / targetSampleRate;

    if (ratio == 1.0)
        dest.makeCopyOf (samples);
    else
        resampleBuffer (samples, dest, ratio);

    return true;
}
} // namespace kx::ir_state
