#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KorvaneDigital::UILoading
{
/** Reading the archive's decoded-image form (see nimbleworks/packedassets/PackedImageFormat.h):
    the image holds the same pixels, in the same format, that decoding the PNG it replaces gives. */
struct PackedImageDecoding
{
    /** Whether the bytes are in that form (by their magic); anything else is an image file. */
    static bool isPackedImage (const void* data, size_t size);

    /** The image, or an invalid one (logged) when the header or the payload is damaged. */
    static juce::Image decode (const void* data, size_t size);
};
} // namespace KorvaneDigital::UILoading
