#pragma once

#include "kx_ui_loader/loader/ImageArena.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace KorvaneDigital::UILoading
{
/** Reading the archive's decoded-image form (see nimbleworks/packedassets/PackedImageFormat.h):
    the image holds the same pixels, in the same format, that decoding the PNG it replaces gives.
    Images are made in an ImageArena. Damaged bytes give an invalid image (logged), never a crash. */
struct PackedImageDecoding
{
    struct Shape
    {
        juce::Image::PixelFormat format = juce::Image::ARGB;
        int width = 0, height = 0;
    };

    /** Whether the bytes are in that form (by their magic); anything else is an image file. */
    static bool isPackedImage (const void* data, size_t size);

    /** The format and size a well-formed header announces. */
    static std::optional<Shape> readShape (const void* data, size_t size);

    /** Decodes into the arena at offset, which has ImageArena::bytesFor (shape) bytes of room. */
    static juce::Image decodeInto (const void* data, size_t size, const std::shared_ptr<ImageArena>& arena, size_t offset);

    /** Decodes into an arena of the image's own. */
    static juce::Image decode (const void* data, size_t size);
};
} // namespace KorvaneDigital::UILoading
