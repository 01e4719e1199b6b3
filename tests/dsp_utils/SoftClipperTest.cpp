/*
 * Checks the degree-15 soft clipper's curve sample by sample: near unity gain when quiet, exactly
 * 1 when driven hard, odd, and never falling. The last test ties the buffer version to
 * processSample(), so the curve checks hold for both.
 */
#include <gtest/gtest.h>

#include "dsp_utils/SoftClipper.h"

#include <cmath>

using Clipper = dsputils::SoftClipper<15, float>;

TEST (SoftClipper, IsTransparentAtLowLevelsAndSaturatesAtOne)
{
    EXPECT_EQ (Clipper::processSample (0.0f), 0.0f);

    // Slope 1 at the origin: a degree-15 curve barely colours anything below -6 dBFS.
    for (const float x : { 1.0e-4f, 0.01f, 0.1f, 0.5f })
        EXPECT_NEAR (Clipper::processSample (x), x, std::pow (x * 14.0f / 15.0f, 15.0f) / 14.0f + 1.0e-6f) << x;

    EXPECT_NEAR (Clipper::processSample (Clipper::kneeInput), 1.0f, 1.0e-6f);
    // Compared exactly: far above the knee the output is the constant 1, however large the input.
    for (const float x : { 1.5f, 10.0f, 1.0e6f })
    {
        EXPECT_EQ (Clipper::processSample (x), 1.0f) << x;
        EXPECT_EQ (Clipper::processSample (-x), -1.0f) << x;
    }
}

TEST (SoftClipper, IsOddMonotonicAndSmoothThroughTheKnee)
{
    float previous = Clipper::processSample (-2.0f);
    for (int i = -1999; i <= 2000; ++i)
    {
        // Computed from the integer, so rounding errors don't add up over the 4000 steps.
        const auto x = (float) i / 1000.0f;
        const auto y = Clipper::processSample (x);
        EXPECT_EQ (y, -Clipper::processSample (-x));
        EXPECT_GE (y, previous) << x;
        // Inputs are 0.001 apart, so slope 1 gives 0.001; the rest is room for float rounding.
        EXPECT_LE (y - previous, 0.0011f) << "slope never above 1";
        previous = y;
    }

    // No kink at the knee: the slope has fallen to ~0 by then.
    const auto knee = Clipper::kneeInput;
    EXPECT_LT ((Clipper::processSample (knee) - Clipper::processSample (knee - 0.001f)) / 0.001f, 0.02f);
}

TEST (SoftClipper, ProcessesEveryChannelOfABuffer)
{
    juce::AudioBuffer<float> buffer (3, 4);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 4; ++i)
            buffer.setSample (ch, i, (float) (ch + i) * 0.5f - 1.0f);

    // Holds a copy of the input, which runs from -1.0 to 1.5 and so includes clipped samples.
    juce::AudioBuffer<float> expected (buffer);
    Clipper clipper;
    clipper.prepare (4);
    clipper.process (buffer);

    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), Clipper::processSample (expected.getSample (ch, i)));
}
