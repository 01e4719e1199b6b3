/*
 * Decodes a PNG held in memory and repacks its pixels as an image header followed by one zstd
 * frame. readRgba lets libpng expand every accepted format to four bytes per pixel, and
 * decodedImageFromPng reorders these to BGR, or to premultiplied BGRA when the PNG carries
 * transparency. The layout named in the header is decided once for the image and has to match the
 * bytes written per pixel. Errors inside libpng jump back into readRgba, which turns them into a
 * plain error text.
 */
#include "DecodedImages.h"

#include "nimbleworks/packedassets/PackedImageFormat.h"

#include <png.h>
#include <zstd.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace imagefmt = nw::packedassets::imagefmt;

namespace
{
// Decompression speed is the same at every level; this one packs the skins in about a second.
constexpr int compressionLevel = 9;

// Holds a reference, so the PNG bytes must outlive the reader. position never passes the size,
// which keeps the subtraction in readFromMemory from wrapping.
struct MemoryReader
{
    const std::vector<std::uint8_t>& bytes;
    std::size_t position = 0;
};

void readFromMemory (png_structp png, png_bytep target, png_size_t length)
{
    auto& reader = *static_cast<MemoryReader*> (png_get_io_ptr (png));

    // With 4 bytes left a request for 8 ends here. png_error does not return: it jumps to the
    // setjmp in readRgba, so the copy is never reached.
    if (reader.bytes.size() - reader.position < length)
        png_error (png, "truncated");

    std::memcpy (target, reader.bytes.data() + reader.position, length);
    reader.position += length;
}

// Takes the place of libpng's default handler, which prints warnings to stderr.
void ignoreWarning (png_structp, png_const_charp) {}

struct RgbaRows
{
    std::uint32_t width = 0, height = 0;
    // Tells whether the PNG carried transparency; rgba has an alpha byte per pixel either way.
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba; // width x 4 bytes per row
};

// The same transformations as the plug-in's reader: 8 bits per channel, palettes and low bit
// depths expanded, grey to RGB, transparency to alpha, and an opaque alpha added.
bool readRgba (const std::vector<std::uint8_t>& bytes, RgbaRows& out, std::string& error)
{
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;

    // Covers both create calls failing; the destroy call accepts a null png.
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }

    MemoryReader reader { bytes };
    std::vector<png_bytep> rows;

    // setjmp returns zero when first called and nonzero when libpng reports an error, from here on
    // through to png_read_end. The size check below uses the same way out.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        error = "not a readable PNG";
        return false;
    }

    png_set_read_fn (png, &reader, readFromMemory);
    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    // Checked before the pixel buffer is allocated, so a header with huge sides costs no memory.
    if (width == 0 || height == 0 || width > imagefmt::kMaxSide || height > imagefmt::kMaxSide)
        png_error (png, "size");

    // Keeps the high byte of each sample: 0x12ff becomes 0x12.
    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_bytep transAlpha = nullptr;
    png_color_16p transColour = nullptr;
    int numTrans = 0;
    png_get_tRNS (png, info, &transAlpha, &numTrans, &transColour);

    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);
    // Only fills rows that have no alpha by now, so each pixel takes four bytes, as the buffer
    // below expects.
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);

    out.width = width;
    out.height = height;
    // Decided by the format, not the pixels: a PNG with an alpha channel that is opaque throughout
    // still counts as having alpha.
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;
    // The cast makes the product a size_t. A 3 x 2 image takes 24 bytes, and its second row starts
    // at byte 12.
    out.rgba.assign ((std::size_t) width * 4 * height, 0);

    rows.resize (height);
    for (std::size_t y = 0; y < height; ++y)
        rows[y] = out.rgba.data() + y * width * 4;

    png_read_image (png, rows.data());
    png_read_end (png, info);
    png_destroy_read_struct (&png, &info, nullptr);
    return true;
}

// Divides by 256 with rounding instead of by 255: 255 at alpha 128 gives 32767 >> 8 = 127. At
// alpha 255 it would turn 255 into 254, so the caller copies opaque pixels unchanged.
std::uint8_t premultiplied (std::uint8_t channel, std::uint8_t alpha)
{
    return std::uint8_t ((channel * alpha + 0x7f) >> 8);
}
} // namespace

bool isPngName (const std::string& name)
{
    if (name.size() < 4)
        return false;

    auto ending = name.substr (name.size() - 4);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform (ending.begin(), ending.end(), ending.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return ending == ".png";
}

std::vector<std::uint8_t> decodedImageFromPng (const std::vector<std::uint8_t>& png, std::string& error)
{
    RgbaRows image;

    if (! readRgba (png, image, error))
        return {};

    const imagefmt::Header header { image.width, image.height,
                                    image.hasAlpha ? imagefmt::PixelLayout::premultipliedBgra : imagefmt::PixelLayout::bgr };
    const auto pixelBytes = (std::size_t) imagefmt::bytesPerPixel (header.layout);

    std::vector<std::uint8_t> pixels;
    pixels.reserve ((std::size_t) image.width * image.height * pixelBytes);

    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    {
        const auto r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2], a = image.rgba[i + 3];

        if (! image.hasAlpha)
        {
            pixels.insert (pixels.end(), { b, g, r });
        }
        else if (a == 0xff)
        {
            pixels.insert (pixels.end(), { b, g, r, a });
        }
        else if (a == 0)
        {
            // The colour under a fully transparent pixel is dropped; the formula would give zeros
            // as well.
            pixels.insert (pixels.end(), { 0, 0, 0, 0 });
        }
        else
        {
            pixels.insert (pixels.end(), { premultiplied (b, a), premultiplied (g, a), premultiplied (r, a), a });
        }
    }

    std::vector<std::uint8_t> out;
    imagefmt::writeHeader (out, header);

    // The worst case for the compressed size, so the frame fits whatever the pixels are. The
    // buffer is cut to the real size afterwards.
    const auto bound = ZSTD_compressBound (pixels.size());
    out.resize (imagefmt::kHeaderSize + bound);

    // The frame carries a checksum of the pixels, so a damaged payload never reads as an image.
    const std::unique_ptr<ZSTD_CCtx, decltype (&ZSTD_freeCCtx)> context (ZSTD_createCCtx(), &ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter (context.get(), ZSTD_c_compressionLevel, compressionLevel);
    ZSTD_CCtx_setParameter (context.get(), ZSTD_c_checksumFlag, 1);
    const auto written = ZSTD_compress2 (context.get(), out.data() + imagefmt::kHeaderSize, bound, pixels.data(), pixels.size());

    // zstd returns either a size or an error code in the same value, so this test has to come
    // before it is used as a length.
    if (ZSTD_isError (written))
    {
        error = std::string ("compression failed: ") + ZSTD_getErrorName (written);
        return {};
    }

    out.resize (imagefmt::kHeaderSize + written);
    return out;
}
