#pragma once

#include "nimbleworks/packedassets/AssetKey.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nw::packedassets
{
struct InputEntry
{
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Builds an archive of the entries, in their order. Every entry takes an ordinal, also one whose
// name repeats an earlier one (readers serve the first of a name). Returns an empty vector, which
// is never a valid archive, when the entries cannot be stored (a name longer than 65,535 bytes,
// more than 2^32 - 1 entries, an index above 4 GiB) or the cipher fails.
std::vector<std::uint8_t> pack (const std::vector<InputEntry>& entries, const Key& key);
} // namespace nw::packedassets
