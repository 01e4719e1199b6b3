#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
// Replaces a file's content all at once: the text goes to a temporary file in the same folder,
// is flushed to disk, and is then renamed over the target. Readers see either the old or the new
// file, never a partial one. On failure the target is unchanged and the result says why.
juce::Result replaceFileAtomically (const juce::File& target, const juce::String& text);
juce::Result replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace kx
