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

/** Why the file's data could not be decoded, as precisely as its header allows. */
juce::String describeUndecodableInput (const juce::File& file);

/** The frames a WAV or AIFF file really holds, when its header gives more (a size field that
    lies, a file cut short, or a count JUCE's reader takes as negative); absent otherwise. */
struct OverstatedLength
{
    juce::uint64 declared = 0;
    juce::int64 held = 0;
};

std::optional<OverstatedLength> findOverstatedLength (const juce::File& file);

/** The input's decoder, ready for a render, and how much of it is rendered. */
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 lengthInSamples = 0; // what the render reads: the header's length, or what the file holds
    juce::String warning;            // said before rendering when the header gives more than the file holds
};

/**
    Opens the input for a render at requestedRate (its own rate when absent): the decoder, or
    why the file cannot be rendered ("Cannot read …", "Cannot render …").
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
