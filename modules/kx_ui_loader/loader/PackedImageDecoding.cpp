#include "kx_ui_loader/loader/PackedImageDecoding.h"

#include "nimbleworks/packedassets/PackedImageFormat.h"

#include <bit>
#include <cstring>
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

juce::Image PackedImageDecoding::decode (const void* data, size_t size)
{
    const auto bytes = asBytes (data, size);
    const auto header = imagefmt::readHeader (bytes);

    if (! header.has_value())
        return fail ("unreadable header");

    const auto payload = bytes.subspan (imagefmt::kHeaderSize);
    const auto rowBytes = (size_t) header->width * (size_t) imagefmt::bytesPerPixel (header->layout);
    const auto expected = rowBytes * header->height;

    if (ZSTD_getFrameContentSize (payload.data(), payload.size()) != expected)
        return fail ("payload size does not match the header");

    const auto format = header->layout == imagefmt::PixelLayout::bgr ? juce::Image::RGB : juce::Image::ARGB;
    juce::Image image (format, (int) header->width, (int) header->height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    if (pixels.pixelStride != imagefmt::bytesPerPixel (header->layout))
        return fail ("unexpected pixel format of the image type");

    // Rows without padding decompress straight into the image; padded ones go through a buffer.
    if ((size_t) pixels.lineStride == rowBytes)
    {
        const auto written = ZSTD_decompress (pixels.data, expected, payload.data(), payload.size());
        return ! ZSTD_isError (written) && written == expected ? image : fail ("damaged payload");
    }

    juce::HeapBlock<std::uint8_t> rows (expected);
    const auto written = ZSTD_decompress (rows.get(), expected, payload.data(), payload.size());

    if (ZSTD_isError (written) || written != expected)
        return fail ("damaged payload");

    for (int y = 0; y < (int) header->height; ++y)
        std::memcpy (pixels.getLinePointer (y), rows.get() + (size_t) y * rowBytes, rowBytes);

    return image;
}
} // namespace KorvaneDigital::UILoading
