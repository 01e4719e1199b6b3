#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A decoded image as the asset archive may hold it in place of its PNG, so that reading it costs
// one fast decompression instead of a PNG decode. All integers little-endian:
//   header (24 bytes): "KXRI", u32 version 1, u32 width, u32 height, u32 pixel layout, u32 codec
//   payload: the rows top to bottom, width x bytes-per-pixel each with no padding, compressed as
//       one zstd frame that records its content size and a checksum.
// Pixel layouts are the bytes as the graphics library holds them on a little-endian machine:
//   1 = B, G, R (an opaque image); 2 = B, G, R, A with the colour premultiplied by alpha,
//   each channel as (c * a + 127) >> 8, and 0 where alpha is 0.
// Readers tell these from PNG (and any other image file) by the magic.
namespace nw::packedassets::imagefmt
{
inline constexpr std::array<std::uint8_t, 4> kMagic { 'K', 'X', 'R', 'I' };
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::uint32_t kCodecZstd = 1;
// Large enough for any real skin, small enough that width x height x 4 cannot overflow.
inline constexpr std::uint32_t kMaxSide = 1u << 15;

enum class PixelLayout : std::uint32_t
{
    bgr = 1,
    premultipliedBgra = 2
};

inline constexpr int bytesPerPixel (PixelLayout layout) { return layout == PixelLayout::bgr ? 3 : 4; }

struct Header
{
    std::uint32_t width = 0, height = 0;
    PixelLayout layout = PixelLayout::premultipliedBgra;
};

inline std::uint32_t readU32 (const std::uint8_t* p)
{
    return std::uint32_t (p[0]) | std::uint32_t (p[1]) << 8 | std::uint32_t (p[2]) << 16 | std::uint32_t (p[3]) << 24;
}

inline void writeU32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (std::uint8_t (v >> (8 * i)));
}

inline bool hasMagic (std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= kMagic.size() && std::equal (kMagic.begin(), kMagic.end(), bytes.begin());
}

// The header when the bytes start with a well-formed one of a version, layout and codec this
// build reads; nothing otherwise.
inline std::optional<Header> readHeader (std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize || ! hasMagic (bytes) || readU32 (bytes.data() + 4) != kVersion
        || readU32 (bytes.data() + 20) != kCodecZstd)
        return std::nullopt;

    Header header;
    header.width = readU32 (bytes.data() + 8);
    header.height = readU32 (bytes.data() + 12);
    const auto layout = readU32 (bytes.data() + 16);

    if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide
        || (layout != (std::uint32_t) PixelLayout::bgr && layout != (std::uint32_t) PixelLayout::premultipliedBgra))
        return std::nullopt;

    header.layout = (PixelLayout) layout;
    return header;
}

inline void writeHeader (std::vector<std::uint8_t>& out, const Header& header)
{
    out.insert (out.end(), kMagic.begin(), kMagic.end());
    writeU32 (out, kVersion);
    writeU32 (out, header.width);
    writeU32 (out, header.height);
    writeU32 (out, (std::uint32_t) header.layout);
    writeU32 (out, kCodecZstd);
}
} // namespace nw::packedassets::imagefmt
