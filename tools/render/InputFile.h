#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <variant>

namespace RenderTool
{
/** Why the file cannot be used as the input (missing, not a regular file, unreadable),
    or an empty string when it can be opened. Never blocks on a FIFO. */
juce::String checkInputFile (const juce::File& file);

/** The input's decoder, ready for a render, and how much of it is rendered. */
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 lengthInSamples = 0; // what the render reads: the header's length, or what the file holds
    juce::String warning;            // said before rendering when the header gives more than the file holds
};

/**
    Opens the input for a render at requestedRate (its own rate when absent): the decoder picked
    by what the file holds, whatever its name (audio_file_reading, as Load IR reads a file), or
    why the file cannot be rendered ("Cannot read …", "Cannot render …"). A header that gives
    more frames than the file holds (or, compressed, can hold) is rendered for what it can hold.
*/
std::variant<InputAudio, juce::String> openInput (const juce::File& file, std::optional<double> requestedRate);

enum class OutputTarget
{
    regularFile, // written to a temporary file beside it, which replaces it on success
    device,      // a character device such as /dev/null: written to directly, never replaced
};

/** Where the output goes, or why it cannot go there (a folder, a FIFO, a socket…). */
std::optional<OutputTarget> classifyOutputTarget (const juce::File& file, juce::String& error);
} // namespace RenderTool
