/*
 * Places the pixels of several images in one aligned block and wraps each as a normal juce::Image.
 * A caller adds up bytesFor for its images, allocates with create, then calls makeImage with
 * offsets that are multiples of 64. Each image shares ownership of the arena, so the block lives
 * until the last of them is gone. makeImage does not check for overlap; keeping the ranges apart
 * is up to the caller.
 */
#include "kx_ui_loader/loader/ImageArena.h"

#include <cstdlib>
#include <cstring>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace KorvaneDigital::UILoading
{
namespace
{
constexpr size_t hugePageSize = size_t (2) << 20;
constexpr size_t imageAlignment = 64;

// Gives the next multiple of step: 65 with step 64 becomes 128, while 64 stays 64.
size_t roundUp (size_t value, size_t step) { return (value + step - 1) / step * step; }

/** The pixels of one image inside an arena; drawn by JUCE's software renderer like its own. */
class ArenaPixelData : public juce::ImagePixelData
{
public:
    ArenaPixelData (std::shared_ptr<ImageArena> owner, std::uint8_t* pixels, juce::Image::PixelFormat format, int w, int h)
        : juce::ImagePixelData (format, w, h),
          arena (std::move (owner)),
          data (pixels),
          pixelStride (ImageArena::pixelStrideOf (format)),
          lineStride (pixelStride * w)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // With a pixel stride of 4 and a width of 10, lines are 40 bytes; x = 2, y = 3 starts at 8
        // + 120 = 128, leaving 72 bytes of a 5-line image.
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = data + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    Ptr clone() override
    {
        // The copy gets memory of its own and does not keep the arena alive. It need not be
        // cleared, as each line is overwritten.
        juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);
        // Goes line by line because the copy may pad its lines, while arena lines are packed.
        for (int y = 0; y < height; ++y)
            std::memcpy (target.getLinePointer (y), data + (size_t) y * (size_t) lineStride, (size_t) lineStride);
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    const std::shared_ptr<ImageArena> arena;
    std::uint8_t* const data;
    // pixelStride must stay ahead of lineStride, which is computed from it: members are
    // initialised in declaration order.
    const int pixelStride, lineStride;
};
} // namespace

ImageArena::ImageArena (std::uint8_t* m, size_t s) : memory (m), size (s)
{
}

ImageArena::~ImageArena()
{
    std::free (memory);
}

std::shared_ptr<ImageArena> ImageArena::create (size_t bytes)
{
    if (bytes == 0)
        return {};

    // Huge-page alignment only pays for blocks of a huge page or more.
    const bool huge = bytes >= hugePageSize;
    const auto alignment = huge ? hugePageSize : imageAlignment;
    // aligned_alloc wants a multiple of the alignment: 100 bytes become 128, 3 MiB become 4 MiB.
    const auto rounded = roundUp (bytes, alignment);
    auto* memory = static_cast<std::uint8_t*> (std::aligned_alloc (alignment, rounded));

    if (memory == nullptr)
        return {};

   #if JUCE_LINUX && defined (MADV_HUGEPAGE)
    if (huge)
        madvise (memory, rounded, MADV_HUGEPAGE); // advice only: without huge pages it still works
   #endif

    return std::shared_ptr<ImageArena> (new ImageArena (memory, rounded));
}

size_t ImageArena::bytesFor (juce::Image::PixelFormat format, int width, int height)
{
    // Negative sides count as 0 before the cast, which would otherwise make them huge. A 10 x 10
    // image at stride 4 needs 404 bytes, rounded to 448, so the next offset stays aligned.
    return roundUp ((size_t) juce::jmax (0, width) * (size_t) juce::jmax (0, height) * (size_t) pixelStrideOf (format) + 4, imageAlignment);
}

juce::Image ImageArena::makeImage (const std::shared_ptr<ImageArena>& arena, size_t offset, juce::Image::PixelFormat format, int width,
                                   int height)
{
    // offset is checked against the size before the subtraction, which is unsigned and would wrap
    // round.
    if (arena == nullptr || width <= 0 || height <= 0 || offset % imageAlignment != 0 || offset > arena->size
        || bytesFor (format, width, height) > arena->size - offset)
        return {};

    return juce::Image (juce::ImagePixelData::Ptr (new ArenaPixelData (arena, arena->dataAt (offset), format, width, height)));
}
} // namespace KorvaneDigital::UILoading
