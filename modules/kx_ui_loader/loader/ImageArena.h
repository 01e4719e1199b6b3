#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace KorvaneDigital::UILoading
{
/**
    One block of memory that a set of decoded images (a skin's film strip, or one large image)
    share. On Linux the block asks for transparent huge pages: writing 100 MB of freshly mapped
    memory otherwise costs a page fault per 4 KiB, which in a virtual machine is slower than the
    decoding itself. The images keep the block alive; it is freed with the last of them.

    Images made here are ordinary software images to every reader (their type is
    juce::SoftwareImageType), with rows packed without padding.
*/
class ImageArena
{
public:
    ~ImageArena();

    /** A block of at least this many bytes, or null when the memory cannot be had. */
    static std::shared_ptr<ImageArena> create (size_t bytes);

    /** The bytes an image of this format and size takes in an arena, with the slack every image
        keeps after its last pixel (JUCE reads whole 32-bit words of three-byte pixels). */
    static size_t bytesFor (juce::Image::PixelFormat format, int width, int height);

    static int pixelStrideOf (juce::Image::PixelFormat format) { return format == juce::Image::RGB ? 3 : format == juce::Image::ARGB ? 4 : 1; }

    /** Where an image at this offset keeps its pixels. */
    std::uint8_t* dataAt (size_t offset) const noexcept { return memory + offset; }
    size_t getSize() const noexcept { return size; }

    /** An image whose pixels start at offset (a multiple of 64 within the block, with
        bytesFor() bytes room); its content is whatever lies there. */
    static juce::Image makeImage (const std::shared_ptr<ImageArena>& arena, size_t offset, juce::Image::PixelFormat format,
                                  int width, int height);

private:
    ImageArena (std::uint8_t* memory, size_t size);

    std::uint8_t* const memory;
    const size_t size;

    JUCE_DECLARE_NON_COPYABLE (ImageArena)
};
} // namespace KorvaneDigital::UILoading
