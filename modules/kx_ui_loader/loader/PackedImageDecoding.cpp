/*
 * Turns a header followed by a zstd-compressed block of pixels into a JUCE image whose pixels lie
 * in an ImageArena. decodeInto makes the image over its place in the arena first and then
 * decompresses straight into that memory, with no pixel buffer in between. decode does the same in
 * a new arena sized for the one image. Failures while decoding go through fail, which logs the
 * reason and returns an invalid image.
 */
#include "kx_ui_loader/loader/PackedImageDecoding.h"

#include "nimbleworks/packedassets/PackedImageFormat.h"

#include <bit>
#include <zstd.h>

namespace KorvaneDigital::UILoading
{
namespace imagefmt = nw::packedassets::imagefmt;

// The layouts are the graphics library's own pixel bytes on a little-endian machine.
static_assert (std::endian::native == std::endian::little);

namespace
{
std::span<const std::uint8_t> asBytes (const void* data, size_t size)
{
    // A null pointer gives an empty span whatever the size says, so the header checks see no bytes
    // instead of reading through null.
    return { static_cast<const std::uint8_t*> (data), data != nullptr ? size : 0 };
}

juce::Image fail (const juce::String& why)
{
    juce::Logger::writeToLog ("Packed image: " + why);
    return {};
}
} // namespace

bool PackedImageDecoding::isPackedImage (const void* data, size_t size)
{
    return imagefmt::hasMagic (asBytes (data, size));
}

std::optional<PackedImageDecoding::Shape> PackedImageDecoding::readShape (const void* data, size_t size)
{
    const auto header = imagefmt::readHeader (asBytes (data, size));

    if (! header.has_value())
        return std::nullopt;

    // Every layout other than bgr is reported as ARGB, so a new layout in the format needs its own
    // case here.
    return Shape { header->layout == imagefmt::PixelLayout::bgr ? juce::Image::RGB : juce::Image::ARGB, (int) header->width,
                   (int) header->height };
}

juce::Image PackedImageDecoding::decodeInto (const void* data, size_t size, const std::shared_ptr<ImageArena>& arena, size_t offset)
{
    const auto shape = readShape (data, size);

    if (! shape.has_value())
        return fail ("unreadable header");

    auto image = ImageArena::makeImage (arena, offset, shape->format, shape->width, shape->height);

    if (! image.isValid())
        return fail ("no room for the image");

    const auto payload = asBytes (data, size).subspan (imagefmt::kHeaderSize);
    // Widened before multiplying, so the product is not computed in int. A 10 x 4 RGB image
    // expects 10 * 4 * 3 = 120 bytes, without the slack that bytesFor adds.
    const auto expected = (size_t) shape->width * (size_t) shape->height * (size_t) ImageArena::pixelStrideOf (shape->format);

    // zstd reports an unknown size or a bad frame as values at the very top of the 64-bit range,
    // which fail this comparison too.
    if (ZSTD_getFrameContentSize (payload.data(), payload.size()) != expected)
        return fail ("payload size does not match the header");

    // Arena images keep their rows packed, as the payload does: one decompression fills it.
    const auto written = ZSTD_decompress (arena->dataAt (offset), expected, payload.data(), payload.size());

    // ZSTD_decompress returns error codes and byte counts in the same type, so both are tested.
    if (ZSTD_isError (written) || written != expected)
        return fail ("damaged payload");

    return image;
}

juce::Image PackedImageDecoding::decode (const void* data, size_t size)
{
    const auto shape = readShape (data, size);

    if (! shape.has_value())
        return fail ("unreadable header");

    const auto arena = ImageArena::create (ImageArena::bytesFor (shape->format, shape->width, shape->height));
    return arena != nullptr ? decodeInto (data, size, arena, 0) : fail ("out of memory");
}
} // namespace KorvaneDigital::UILoading
