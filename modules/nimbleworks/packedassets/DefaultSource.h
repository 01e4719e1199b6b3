#pragma once

#include "nimbleworks/packedassets/PackedAssetSource.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace nw::packedassets
{
// A source over bytes the caller keeps alive, with CRC verification off.
std::shared_ptr<const PackedAssetSource> createSourceFromSpan (std::span<const std::uint8_t> archive, const Key& key);

// The process-wide source over the "assets.pak" that ships with this binary, found and mapped on
// the first call; every call returns the same pointer, empty when there is no archive.
std::shared_ptr<const PackedAssetSource> createDefaultSource();

// Where the archive is looked for, given the file that holds the running code: the "Resources"
// folder beside the code's folder (Contents/Resources in a VST3 bundle), else beside the file
// itself (the standalone application). A non-existent file when neither is a regular file: a
// folder, a pipe or a device in its place is never opened (a pipe would block the caller).
juce::File findArchiveForCodeFile (const juce::File& codeFile);

// What is wrong with an archive file, in words for the user: empty when it is a regular file
// whose index reads and whose every asset matches its checksum. Reads the whole file.
juce::String describeArchiveDamage (const juce::File& archive, const Key& key);

// describeArchiveDamage for the archive looked for beside this code file (see
// findArchiveForCodeFile); a folder or a pipe under the archive's name is said as such.
juce::String describeArchiveDamageForCodeFile (const juce::File& codeFile, const Key& key);

// describeArchiveDamage for the archive that ships with this binary (or the words for a missing
// one), worked out on the first call only; every later call returns the same text.
juce::String describeDefaultArchiveDamage();
} // namespace nw::packedassets

// The archive's path for the running binary, empty when it cannot be found.
juce::String nw_source_ownBundleResourcesPak();
