#pragma once

#include <array>
#include <cstdint>

namespace nw::packedassets
{
using Key = std::array<std::uint8_t, 32>;

// The key this build's archive was written with (the build setting TONEWICK_ASSET_KEY). The
// archive is obfuscation, not secrecy: the key is part of every binary that reads the archive.
// It is used for the archive only and never written to a log.
Key compiledInKey();
} // namespace nw::packedassets
