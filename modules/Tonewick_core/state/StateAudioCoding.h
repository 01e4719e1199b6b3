#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "KX_core/presets/ImpulseResponseStateCoding.h"

#include <cmath>
#include <memory>

/**
    Audio inside the plug-in state: the user's impulse response travels as a one-channel 32-bit
    WAV image in JUCE's own base-64 text (MemoryBlock::toBase64Encoding), which standard base-64
    readers do not accept.

    The state is untrusted input (projects are shared): every reader here refuses sample rates
    outside 8 to 384 kHz and a WAV longer than a user's file may be (15 seconds, the same
    constants Load IR uses), reads at most two channels and never more than the caller's cap, so
    a forged header cannot make it allocate gigabytes.
*/
namespace state_audio
{
constexpr double lowestSampleRate = kx::ir_state::lowestSampleRate;
constexpr double highestSampleRate = kx::ir_state::highestSampleRate;
constexpr double longestSeconds = kx::ir_state::longestSeconds;
constexpr int maximumChannels = 2;

inline bool isAcceptedSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= lowestSampleRate && rate <= highestSampleRate;
}

/** A reader for WAV bytes (copied), or null when they are not a WAV the state accepts: samples
    out of a reader's reach, no samples or fewer than the header gives, no channels, a sample
    rate outside the accepted range or more than longestSeconds. refusal, when given, receives
    why. */
std::unique_ptr<juce::AudioFormatReader> createAcceptedWavReader (const void* data, size_t size, juce::WavAudioFormat& format,
                                                                  juce::String* refusal = nullptr);
} // namespace state_audio

/** The response's first channel as embedded WAV text; empty when the buffer has no samples or
    the rate is not an accepted one. */
juce::String audioBufferToBase64 (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Decodes embedded WAV text into a buffer at sampleRate, reading at most one second of the
    WAV's own rate. An empty buffer when the text does not decode or is refused. */
juce::AudioBuffer<float> base64ToAudioBuffer (const juce::String& text, double sampleRate);

/** An embedded response as its WAV says: the first second at the WAV's own sample rate. */
struct EmbeddedResponse
{
    juce::AudioBuffer<float> samples; // empty when the text does not decode or is refused
    double sampleRate = 0.0;
    juce::String refusal;             // why, when samples is empty: a phrase ("its "bext" chunk gives …")
};

/** Decodes embedded WAV text at the WAV's own rate, whatever rate the state names beside it.
    Text longer than maximumEmbeddedTextLength is refused before it is decoded. */
EmbeddedResponse decodeEmbeddedResponse (const juce::String& text);

namespace state_audio
{
/** Longest embedded WAV text read at all: several times what a second of two 32-bit channels at
    the highest accepted rate takes, while a forged state cannot make it decode hundreds of MB. */
constexpr int maximumEmbeddedTextLength = 16 * 1024 * 1024;
} // namespace state_audio

// Writing a response as a WAV image and resampling one are the kit's own state helpers.
using kx::ir_state::resampleBuffer;
using kx::ir_state::saveBufferToMemoryBlock;

/** Reads WAV bytes (up to two channels; at most sampleCap of the file's samples when sampleCap
    is above 0) into output, resampled to targetSampleRate. Returns false, leaving output
    untouched, when the bytes are not an accepted WAV, the target rate is not an accepted one or
    the samples cannot be read. */
template <typename BufferType>
bool loadDataToBuffer (const void* data, size_t size, BufferType& output, double targetSampleRate,
                       juce::WavAudioFormat& format, int sampleCap)
{
    if (! state_audio::isAcceptedSampleRate (targetSampleRate))
        return false;

    const auto reader = state_audio::createAcceptedWavReader (data, size, format);

    if (reader == nullptr)
        return false;

    auto length = reader->lengthInSamples;

    if (sampleCap > 0 && sampleCap < length)
        length = sampleCap;

    // Nothing longer than a second at the highest accepted rate is ever wanted, whatever the cap.
    length = juce::jmin (length, (juce::int64) state_audio::highestSampleRate);

    const auto channels = juce::jmin (state_audio::maximumChannels, (int) reader->numChannels);
    BufferType samples (channels, (int) length);

    if (! reader->read (samples.getArrayOfWritePointers(), channels, 0, (int) length))
        return false;

    const auto ratio = reader->sampleRate / targetSampleRate;
    output.clear();

    if (ratio != 1.0)
    {
        resampleBuffer (samples, output, ratio);
    }
    else
    {
        output.makeCopyOf (samples);
    }

    return true;
}
