/*
 * Shared helpers that make repeatable keys and payloads, and that read or patch the header and the
 * enciphered index of a packed archive held in memory. The header and index helpers do no bounds
 * checks, so they need an archive that is long enough.
 */
#pragma once

#include "nimbleworks/packedassets/AesCtr.h"
#include "nimbleworks/packedassets/PackedAssetFormat.h"
#include "nimbleworks/packedassets/PackedAssetSource.h"
#include "nimbleworks/packedassets/PackedAssetWriter.h"

#include <random>
#include <string>
#include <vector>

namespace packed_assets_test
{
using Bytes = std::vector<std::uint8_t>;

// Bytes count up from first, so keys made from different values of first differ in each position.
inline nw::packedassets::Key testKey (std::uint8_t first = 0)
{
    nw::packedassets::Key key {};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t (first + i);
    return key;
}

inline Bytes bytesOf (const std::string& s) { return { s.begin(), s.end() }; }

// The same length and seed give the same bytes, since the standard fixes the output of mt19937.
inline Bytes randomBytes (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    Bytes b (n);
    for (auto& x : b)
        x = std::uint8_t (rng());
    return b;
}

inline std::uint32_t headerWord (const Bytes& archive, std::size_t offset)
{
    return nw::packedassets::fmt::readLE<std::uint32_t> (archive.data() + offset);
}

inline void setHeaderWord (Bytes& archive, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        archive[offset + (std::size_t) i] = std::uint8_t (value >> (8 * i));
}

// The deciphered index, and a way to put an edited one back.
inline Bytes readIndex (const Bytes& archive, const nw::packedassets::Key& key)
{
    const auto length = headerWord (archive, 16);
    Bytes index (archive.begin() + 20, archive.begin() + 20 + length);
    nw::packedassets::aesCtrXcrypt (key, nw::packedassets::fmt::kIndexNonce, index);
    return index;
}

// Takes the index by value, so the caller's copy stays deciphered. Its length must be unchanged:
// the header word is not updated, and a longer index would overwrite payloads.
inline void writeIndex (Bytes& archive, Bytes index, const nw::packedassets::Key& key)
{
    nw::packedassets::aesCtrXcrypt (key, nw::packedassets::fmt::kIndexNonce, index);
    std::copy (index.begin(), index.end(), archive.begin() + 20);
}
} // namespace packed_assets_test
