#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** What stands at a path where a regular file belongs, in words for the user ("a folder", "a
    named pipe (FIFO)"); empty for a regular file or for nothing at all. Looks without opening:
    opening a pipe would wait for a writer. */
juce::String describeNonRegularFile (const juce::File& file);

/** Why a file cannot be saved, for the user, as the checked writer would refuse it (see
    kx::SaveTarget): something other than a file in its place, a file in place of its folder, a
    read-only file, a folder that is not writable (through links, the folder of the file they
    lead to). Empty when nothing is seen in the way, which does not promise a write succeeds (a
    full disk). Never opens anything. */
juce::String describeWhyNotWritable (const juce::File& file);
} // namespace kx
