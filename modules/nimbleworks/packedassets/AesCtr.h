#pragma once

#include "nimbleworks/packedassets/AssetKey.h"

#include <cstdint>
#include <span>

namespace nw::packedassets
{
// AES-256 in counter mode, in place; the same call enciphers and deciphers. The initial counter
// block is the nonce as 8 little-endian bytes followed by 8 zero bytes, and advances by one per
// 16-byte block as a big-endian number. Every buffer starts at block 0.
// Returns false (and may leave the buffer partly transformed) only if the cipher library fails.
bool aesCtrXcrypt (const Key& key, std::uint64_t nonce, std::span<std::uint8_t> buffer);
} // namespace nw::packedassets
