/*
 * Checks the Lanczos-3 resizer against results known beforehand: the kernel's zeros, flat colour,
 * an exact copy, a sine grating, a step, alpha limits, other inputs and its two vector settings.
 * Sources are drawn from a function of x and y and read back as raw premultiplied pixels, so no
 * colour conversion blurs a comparison. Where the filter has no simple closed result, a
 * double-precision sum along one row gives the expected value. The tests share no state, and the
 * random ones use fixed seeds.
 */
#include "image_resize/LanczosResizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using image_resize::LanczosResizer;

namespace
{
// The function returns premultiplied pixels, which are stored unchanged, so no colour channel
// should exceed its alpha.
juce::Image makeImage (int w, int h, const std::function<juce::PixelARGB (int, int)>& pixel)
{
    // The image starts uncleared, which is sound only because the loops below write each pixel.
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) = pixel (x, y);

    return image;
}

// The level is the premultiplied value and is not scaled by alpha: grey (90, 200) stores 90 in
// each colour channel. Keep level at or below alpha.
juce::PixelARGB grey (int level, int alpha = 255)
{
    juce::PixelARGB p ((juce::uint8) alpha, (juce::uint8) level, (juce::uint8) level, (juce::uint8) level);
    return p;
}

// Needs an ARGB image, as the bytes are reinterpreted. Unlike Image::getPixelAt, it leaves the
// colour premultiplied.
juce::PixelARGB pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}

/** The same normalised Lanczos-3 filter evaluated in double precision along x, for one output. */
double referenceAlongX (const std::function<double (int)>& source, int sourceWidth, int destWidth, int o)
{
    const double scale = (double) sourceWidth / destWidth;
    // Shrinking widens the kernel in source pixels to filter out what the smaller image cannot
    // hold; enlarging keeps it at three pixels a side. For 200 to 41 the scale is about 4.88, so
    // the kernel reaches about 14.6 pixels each way.
    const double filterScale = std::max (1.0, scale);
    // Pixel centres lie at half positions, hence both halves. For 200 to 41, output 0 is centred
    // on source position 1.94, and the loop runs from -12 to 16.
    const double centre = (o + 0.5) * scale - 0.5;
    double sum = 0.0, weightSum = 0.0;

    for (int i = (int) std::ceil (centre - 3.0 * filterScale); i <= (int) std::floor (centre + 3.0 * filterScale); ++i)
    {
        // Positions beyond the edge are left out, not repeated or taken as zero. Dividing by the
        // remaining weights keeps a flat area at its level up to the border.
        if (i < 0 || i >= sourceWidth)
            continue;
        const double w = image_resize::lanczos3 ((i - centre) / filterScale);
        sum += w * source (i);
        weightSum += w;
    }

    return sum / weightSum;
}
} // namespace

TEST (LanczosResizer, KernelHasItsZerosAndSupport)
{
    EXPECT_DOUBLE_EQ (image_resize::lanczos3 (0.0), 1.0);
    // The tolerance is needed because the sine of a multiple of pi is not exactly zero in floating
    // point. 3.5 lies outside the support.
    for (double x : { 1.0, 2.0, -1.0, 3.0, 3.5 })
        EXPECT_NEAR (image_resize::lanczos3 (x), 0.0, 1.0e-12) << x;
    // The lobe between 1 and 2 is negative, which is what makes steps overshoot; the one between 2
    // and 3 is positive again.
    EXPECT_LT (image_resize::lanczos3 (1.5), 0.0);
    EXPECT_GT (image_resize::lanczos3 (2.5), 0.0);
}

TEST (LanczosResizer, ConstantImageStaysConstantAtAnyScale)
{
    const auto source = makeImage (243, 173, [] (int, int) { return grey (90, 200); });
    // Covers shrinking, the same size, doubling, a single pixel, opposite directions on the two
    // axes, and changes of one pixel.
    const struct { int w, h; } sizes[] = { { 100, 71 }, { 243, 173 }, { 486, 346 }, { 1, 1 }, { 7, 300 }, { 244, 172 } };

    for (const auto& s : sizes)
    {
        const auto out = image_resize::resizeLanczos3 (source, s.w, s.h);
        ASSERT_EQ (out.getWidth(), s.w);
        ASSERT_EQ (out.getHeight(), s.h);

        // Samples a grid to save time. The lower limit of 1 keeps the loop advancing when the size
        // is below the divisor, as for the 1 x 1 result.
        for (int y = 0; y < s.h; y += std::max (1, s.h / 17))
            for (int x = 0; x < s.w; x += std::max (1, s.w / 19))
            {
                const auto p = pixelAt (out, x, y);
                ASSERT_EQ (p.getAlpha(), 200) << s.w << "x" << s.h << " at " << x << "," << y;
                ASSERT_EQ (p.getRed(), 90);
                ASSERT_EQ (p.getGreen(), 90);
                ASSERT_EQ (p.getBlue(), 90);
            }
    }
}

TEST (LanczosResizer, SameSizeCopiesExactly)
{
    juce::Random random (7);
    const auto source = makeImage (64, 48, [&] (int, int) {
        const auto a = random.nextInt (256);
        // Each colour is drawn from 0 to a inclusive, so the pixel is valid premultiplied data
        // even when a is 0.
        return juce::PixelARGB ((juce::uint8) a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1));
    });
    const auto out = image_resize::resizeLanczos3 (source, 64, 48);

    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (pixelAt (out, x, y).getNativeARGB(), pixelAt (source, x, y).getNativeARGB()) << x << "," << y;
}

// A grating of period 40 source pixels, shrunk from the design width to the 1000-pixel window:
// far below the new Nyquist frequency, so the result must follow the analytic sine sampled at the
// output pixel centres (the kernel passes it with a gain within 0.5 % of 1).
TEST (LanczosResizer, DownscaledSineGratingMatchesTheAnalyticResult)
{
    constexpr int sourceWidth = 2430, destWidth = 1000, height = 8;
    constexpr double period = 40.0, mean = 128.0, amplitude = 100.0;
    auto value = [&] (double x) { return mean + amplitude * std::sin (juce::MathConstants<double>::twoPi * x / period); };

    const auto source = makeImage (sourceWidth, height, [&] (int x, int) { return grey ((int) std::lround (value (x))); });
    const auto out = image_resize::resizeLanczos3 (source, destWidth, height);

    double worst = 0.0;
    const double scale = (double) sourceWidth / destWidth;

    // The outer ten pixels are skipped because the kernel, about three output pixels each way, is
    // cut off at the border and no longer follows the sine there.
    for (int o = 10; o < destWidth - 10; ++o)
    {
        // Output 10 maps to source position 10.5 * 2.43 - 0.5 = 25.015.
        const double expected = value ((o + 0.5) * scale - 0.5);
        worst = std::max (worst, std::abs (pixelAt (out, o, 4).getRed() - expected));
    }

    // 0.5 for the source's rounding, 0.5 for the result's, 0.5 % of the amplitude for the filter.
    EXPECT_LT (worst, 1.5) << "largest deviation from the analytic grating: " << worst << " levels";
    std::cout << "[ figures  ] sine grating 2430 -> 1000, period 40: largest deviation " << worst << " levels of 255\n";
}

// Sharp steps ring by the filter's own negative lobes and no more: every output equals the
// double-precision Lanczos-3 result to within rounding, at scales down and up.
TEST (LanczosResizer, StepRingsOnlyAsTheKernelDoes)
{
    constexpr int sourceWidth = 200;
    // The step lies between pixels 99 and 100 and is 128 levels high, with room on both sides so
    // that ringing is not clipped at 0 or 255.
    auto level = [] (int x) { return x < 100 ? 64.0 : 192.0; };
    const auto source = makeImage (sourceWidth, 4, [&] (int x, int) { return grey ((int) level (x)); });

    // At 200 the kernel falls on its own zeros, so the reference is the source itself; the other
    // widths shrink or enlarge.
    for (int destWidth : { 41, 82, 200, 400, 517 })
    {
        const auto out = image_resize::resizeLanczos3 (source, destWidth, 4);
        double worst = 0.0, overshoot = 0.0, kernelOvershoot = 0.0;

        for (int o = 0; o < destWidth; ++o)
        {
            const double expected = referenceAlongX (level, sourceWidth, destWidth, o);
            const double got = pixelAt (out, o, 2).getRed();
            worst = std::max (worst, std::abs (got - expected));
            // Takes the larger excess above the high side or below the low side, and stays 0 if
            // neither is passed.
            overshoot = std::max ({ overshoot, got - 192.0, 64.0 - got });
            kernelOvershoot = std::max ({ kernelOvershoot, expected - 192.0, 64.0 - expected });
        }

        // Half a level for rounding to 8 bits, plus a little for the arithmetic.
        EXPECT_LE (worst, 0.51) << "width " << destWidth;
        EXPECT_LE (overshoot, kernelOvershoot + 0.5) << "width " << destWidth;
        EXPECT_LT (overshoot, 0.12 * 128.0) << "width " << destWidth;
        std::cout << "[ figures  ] step 200 -> " << destWidth << ": overshoot " << overshoot << " levels on a 128-level step (kernel's own "
                  << kernelOvershoot << ")\n";
    }
}

TEST (LanczosResizer, PremultipliedResultsNeverExceedAlpha)
{
    // Opaque white next to fully transparent: the ringing must not create colour without coverage.
    const auto source = makeImage (90, 90, [] (int x, int y) {
        // Squares of 9 pixels in which all four channels are equal, 255 or 0, so colour and alpha
        // have the same edges to ring at.
        return ((x / 9 + y / 9) % 2 == 0) ? grey (255) : juce::PixelARGB (0, 0, 0, 0);
    });

    for (int size : { 37, 90, 211 })
    {
        const auto out = image_resize::resizeLanczos3 (source, size, size);

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto p = pixelAt (out, x, y);
                ASSERT_LE (p.getRed(), p.getAlpha());
                ASSERT_LE (p.getGreen(), p.getAlpha());
                ASSERT_LE (p.getBlue(), p.getAlpha());
            }
    }
}

TEST (LanczosResizer, OtherFormatsAndBadSizes)
{
    juce::Image rgb (juce::Image::RGB, 30, 20, true);
    rgb.clear (rgb.getBounds(), juce::Colours::red);
    const auto out = image_resize::resizeLanczos3 (rgb, 15, 10);
    ASSERT_TRUE (out.isValid());
    // The result is ARGB even for an RGB source.
    EXPECT_EQ (out.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (out.getPixelAt (7, 5), juce::Colours::red);

    // A zero width or a null source gives a null image.
    EXPECT_FALSE (image_resize::resizeLanczos3 (rgb, 0, 10).isValid());
    EXPECT_FALSE (image_resize::resizeLanczos3 ({}, 10, 10).isValid());
}

TEST (LanczosResizer, PortableAndWideVectorPathsAgree)
{
    juce::Random random (3);
    const auto source = makeImage (301, 157, [&] (int, int) {
        const auto a = random.nextInt (256);
        return juce::PixelARGB ((juce::uint8) a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1));
    });

    // Shrinks both axes, enlarges both, then shrinks the width while stretching the height.
    for (const auto& size : { juce::Point<int> (123, 64), juce::Point<int> (603, 313), juce::Point<int> (40, 300) })
    {
        LanczosResizer wide, portable;
        // Must be set before resize is called; the other instance keeps its default.
        portable.allowWideVectors = false;
        const auto a = wide.resize (source, size.x, size.y);
        const auto b = portable.resize (source, size.x, size.y);

        int worst = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const auto p = pixelAt (a, x, y), q = pixelAt (b, x, y);
                // The 8-bit channels are promoted to int before subtracting, so a negative
                // difference does not wrap.
                worst = std::max ({ worst, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                    std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            }

        EXPECT_LE (worst, 1) << size.x << "x" << size.y; // summation order and rounding mode only
    }
}
