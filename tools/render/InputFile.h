#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace RenderTool
{
/** What the tool can tell of an uncompressed audio file's layout from its header alone. */
struct AudioFileLayout
{
    /** Where the sample data starts; absent for a file whose data chunk was not found. */
    std::optional<juce::int64> dataStart;
    /** The encoding, when the header names one: e.g. "64-bit floating-point". */
    juce::String encoding;
    bool isWave = false;
};

/** Reads the chunk headers of a RIFF/RF64 WAVE or an AIFF file; nothing for other files. */
AudioFileLayout readAudioFileLayout (const juce::File& file);

/** Why the file cannot be used as the input (missing, not a regular file, unreadable),
    or an empty string when it can be opened. Never blocks on a FIFO. */
juce::String checkInputFile (const juce::File& file);

/** Why the file's data could not be decoded, as precisely as its header allows. */
juce::String describeUndecodableInput (const juce::File& file);

/** How many whole frames the file really holds after its data chunk starts, for an
    uncompressed WAV or AIFF; absent for other formats. */
std::optional<juce::int64> countFramesHeld (const juce::File& file, int bytesPerFrame);

enum class OutputTarget
{
    regularFile, // written to a temporary file beside it, which replaces it on success
    device,      // a character device such as /dev/null: written to directly, never replaced
};

/** Where the output goes, or why it cannot go there (a folder, a FIFO, a socket…). */
std::optional<OutputTarget> classifyOutputTarget (const juce::File& file, juce::String& error);
} // namespace RenderTool
