#pragma once

#include <cstdint>
#include <span>

namespace nw::packedassets
{
// The reflected CRC-32 of zlib (polynomial 0xEDB88320). The CRC of no bytes is 0.
std::uint32_t crc32 (std::span<const std::uint8_t> bytes);
} // namespace nw::packedassets
