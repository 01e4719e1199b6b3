#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Layout of "assets.pak", all integers little-endian:
//   header (20 bytes): "KXPK", u32 version 1, u32 reserved, u32 entry count, u32 index length
//   index (enciphered as one buffer with kIndexNonce): per entry u16 name length, the name's
//       bytes, u64 offset (from the start of the data area), u64 stored size, u64 original size,
//       u32 CRC-32 of the plain bytes
//   data area: the payloads back to back, each enciphered with its record's ordinal as nonce.
namespace nw::packedassets::fmt
{
inline constexpr std::array<std::uint8_t, 4> kMagic { 'K', 'X', 'P', 'K' };
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 20;
// Fixed fields of a record after its name: offset, stored size, original size, CRC.
inline constexpr std::size_t kRecordFixedSize = 8 + 8 + 8 + 4;
inline constexpr std::size_t kMaxNameLength = 0xFFFF;
// Above every possible ordinal (the entry count is 32-bit), so no payload shares its keystream.
inline constexpr std::uint64_t kIndexNonce = 0x6E772D7061636B49ull;

struct EntryMeta
{
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t storedSize = 0;
    std::uint64_t originalSize = 0;
    std::uint32_t crc = 0;
};

inline void writeU16 (std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back (std::uint8_t (v));
    out.push_back (std::uint8_t (v >> 8));
}

inline void writeU32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (std::uint8_t (v >> (8 * i)));
}

inline void writeU64 (std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back (std::uint8_t (v >> (8 * i)));
}

// Reads a little-endian integer of sizeof (T) bytes; the caller checks the length.
template <typename T>
T readLE (const std::uint8_t* p)
{
    T v = 0;
    for (std::size_t i = 0; i < sizeof (T); ++i)
        v |= T (p[i]) << (8 * i);
    return v;
}
} // namespace nw::packedassets::fmt
