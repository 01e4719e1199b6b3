#pragma once

#include "KX_core/presets/ImpulseResponseStateCoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Reads a user's impulse-response file: WAV, AIFF, FLAC or Ogg Vorbis, picked by what the bytes
    are (audio_file_reading), refused when longer than 15 seconds; of an accepted file the first
    second, one or two channels, is kept.

    A file without samples or without a sample rate is a failure, not an empty success. Only
    regular files are opened: a path naming a device or a pipe (which could block the caller for
    ever or never end) counts as missing. Sample rates outside 8 to 384 kHz are refused, so a
    forged header cannot ask for gigabytes.
*/
struct ImpulseResponseFileReader
{
    // The limits a response embedded in a state is held to as well: one response, one rule.
    static constexpr double maximumFileSeconds = kx::ir_state::longestSeconds;
    static constexpr double keptSeconds = 1.0;
    /** Of which the first one or two are kept; more is refused before any sample is read. */
    static constexpr unsigned int maximumFileChannels = kx::ir_state::maximumChannelsInFile;
    static constexpr double lowestSampleRate = kx::ir_state::lowestSampleRate;
    static constexpr double highestSampleRate = kx::ir_state::highestSampleRate;

    enum class Error
    {
        none,
        missingFile,   // the path names no file
        unreadable,    // no decoder can open it, or its samples are out of reach (the reason names the header's fault)
        damagedHeader, // its header gives more audio than the file's bytes can hold
        readFailed,    // it opened, but its samples could not be read
        tooLong,       // longer than maximumFileSeconds
        noSamples,
        noSampleRate,
        unsupportedSampleRate, // outside lowestSampleRate to highestSampleRate
        nonFiniteSamples,      // a kept sample is NaN or infinite
        silent                 // the kept part's loudest channel is below audibleEnergy
    };

    /** Sum of squared samples below which a response counts as silent: a root energy of
        -80 dB, so that a full-scale signal through it would come out at -80 dBFS at most. */
    static constexpr float audibleEnergy = 1.0e-8f;

    struct Result
    {
        Error error = Error::none;
        juce::String message;              // the reason, a sentence for the user; empty on success
        juce::AudioBuffer<float> samples;  // one or two channels, at most keptSeconds long
        double sampleRate = 0.0;

        bool wasOk() const noexcept { return error == Error::none; }
    };

    static Result read (const juce::File& file);
    static Result read (std::unique_ptr<juce::InputStream> stream);

    /** True for a regular file a decoder opens, picked by its content as read() picks it. */
    static bool canDecode (const juce::File& file);

    /** Why a response that decoded is unusable: nonFiniteSamples, silent, or none. */
    static Error checkSamples (const juce::AudioBuffer<float>& samples) noexcept;

    /** The user's sentence for a refusal by checkSamples; empty for none. */
    static juce::String describeSampleError (Error error);

    /** True when the path names a regular file (after following links): not a directory, device,
        pipe or socket. */
    static bool isRegularFile (const juce::File& file);
};
