#pragma once

#include <juce_core/juce_core.h>

#include <optional>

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

enum class OutputTarget
{
    regularFile, // written to a temporary file beside it, which replaces it on success
    device,      // a character device such as /dev/null: written to directly, never replaced
};

/** Where the output goes, or why it cannot go there (a folder, a FIFO, a socket…). */
std::optional<OutputTarget> classifyOutputTarget (const juce::File& file, juce::String& error);
} // namespace RenderTool
