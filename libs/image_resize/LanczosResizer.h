#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace image_resize
{
/** A view of premultiplied 8-bit ARGB pixels as juce::Image keeps them (four bytes a pixel,
    one line every lineStride bytes). */
struct PixelView
{
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int lineStride = 0;
};

/** The Lanczos-3 kernel: sinc(x) * sinc(x / 3) for |x| < 3, else 0. */
double lanczos3 (double x) noexcept;

/** Resamples premultiplied ARGB images with a separable Lanczos-3 filter.

    Scaling down, the kernel is widened by the scale factor, so it also serves as the anti-alias
    filter; scaling up it interpolates. Each output sample's weights are normalised to sum 1
    (near the edges over the source pixels that exist), so a constant image stays constant.
    Results are rounded, clamped to 0..255 and kept valid as premultiplied colour (no channel
    above alpha); the small overshoot at sharp edges is the filter's own ringing.

    A resizer keeps its work buffers between calls, so one instance used for many images of the
    same sizes allocates only once. Not thread-safe: use one instance per thread. */
class LanczosResizer
{
public:
    /** Resizes src into dst (both premultiplied ARGB, any sizes >= 1). */
    void resize (const PixelView& src, const PixelView& dst);

    /** A new ARGB image of the given size; other pixel formats are converted to ARGB first.
        An invalid image or a size below 1 gives an invalid image. */
    juce::Image resize (const juce::Image& source, int newWidth, int newHeight);

    /** Off: the portable SSE2 path even where the processor has AVX2 and FMA (for comparing the two). */
    bool allowWideVectors = true;

    /** Filter taps of one axis: for every output index, the first source index and its weights. */
    struct AxisFilter
    {
        int taps = 0;
        std::vector<int> firstSource;
        std::vector<float> weights; // taps per output, zero-padded

        /** The weights again, each repeated for the four channels, `paddedTaps` (even, padded with
            a zero weight) per output. */
        int paddedTaps = 0;
        std::vector<float> expandedWeights;

        void build (int sourceSize, int destSize);
    };

private:
    AxisFilter horizontal, vertical;
    std::vector<float> intermediate;
    std::vector<const float*> rowPointers;
};

/** A one-off resize with a temporary resizer. */
juce::Image resizeLanczos3 (const juce::Image& source, int newWidth, int newHeight);
} // namespace image_resize
