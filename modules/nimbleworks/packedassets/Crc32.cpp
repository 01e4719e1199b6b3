/*
 * Computes the checksum one byte at a time from a table built at compile time.
 */
#include "nimbleworks/packedassets/Crc32.h"

#include <array>

namespace nw::packedassets
{
namespace
{
constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto table = makeTable();
} // namespace

std::uint32_t crc32 (std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the input byte, picks the entry that replaces
    // eight single-bit steps.
    for (const auto b : bytes)
        crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}
} // namespace nw::packedassets
