#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Reads a user's impulse-response file: any format the manager knows, refused when longer than
    15 seconds; of an accepted file the first second, one or two channels, is kept.

    A file without samples or without a sample rate is a failure, not an empty success. Only
    regular files are opened: a path naming a device or a pipe (which could block the caller for
    ever or never end) counts as missing. Sample rates outside 8 to 384 kHz are refused, so a
    forged header cannot ask for gigabytes.
*/
struct ImpulseResponseFileReader
{
    static constexpr double maximumFileSeconds = 15.0;
    static constexpr double keptSeconds = 1.0;
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 384000.0;

    enum class Error
    {
        none,
        missingFile,   // the path names no file
        unreadable,    // no registered format can open it
        readFailed,    // it opened, but its samples could not be read
        tooLong,       // longer than maximumFileSeconds
        noSamples,
        noSampleRate,
        unsupportedSampleRate // outside lowestSampleRate to highestSampleRate
    };

    struct Result
    {
        Error error = Error::none;
        juce::String message;              // for the log; empty on success
        juce::AudioBuffer<float> samples;  // one or two channels, at most keptSeconds long
        double sampleRate = 0.0;

        bool wasOk() const noexcept { return error == Error::none; }
    };

    static Result read (juce::AudioFormatManager& formats, const juce::File& file);
    static Result read (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream);

    /** True when the path names a regular file (after following links): not a directory, device,
        pipe or socket. */
    static bool isRegularFile (const juce::File& file);
};
