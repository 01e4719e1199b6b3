/*
 * Pushes samples one at a time through a short-time Fourier transform and checks that an untouched
 * spectrum gives back the delayed input, that bin phases refer to the frame centre, and that a
 * reset leaves nothing behind. processSample takes one input, returns one output and hands spectra
 * to the callback passed with it. prepare sets the frame and hop, so each test calls it before the
 * first sample.
 */
#include <gtest/gtest.h>
#include "stft/StreamingStft.h"

#include <cmath>
#include <random>

namespace
{
auto leaveSpectrumAlone = [] (std::complex<float>*, int) {};
}

TEST (StreamingStft, ReconstructsTheInputDelayedByOneFrameLessOneSample)
{
    // The frame and hop of 44.1, 48 and 96 kHz, plus hops that do not divide the frame and a
    // hop of a whole frame.
    struct Case { int frame, hop; };
    for (const auto& c : { Case { 529, 88 }, Case { 576, 96 }, Case { 1152, 192 }, Case { 100, 30 },
                           Case { 64, 64 }, Case { 2, 1 } })
    {
        stft::StreamingStft stft;
        stft.prepare (c.frame, c.hop);
        ASSERT_EQ (stft.getLatencySamples(), c.frame - 1);
        ASSERT_GE (stft.getFftSize(), c.frame);

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> input ((size_t) (5 * c.frame + 3 * c.hop));
        for (auto& v : input)
            v = dist (rng);

        const int delay = stft.getLatencySamples();
        for (size_t t = 0; t < input.size(); ++t)
        {
            const float out = stft.processSample (input[t], leaveSpectrumAlone);
            // With a frame of 576 the delay is 575, so input[0] is expected at t = 575 and zeros
            // before it.
            const float expected = t >= (size_t) delay ? input[t - (size_t) delay] : 0.0f;
            ASSERT_NEAR (out, expected, 2.0e-5f) << c.frame << "/" << c.hop << " at " << t;
        }
    }
}

TEST (StreamingStft, BinPhaseFollowsASinusoidAtTheFrameCentreWithLittleLeakage)
{
    const int frame = 576, hop = 96, bin = 37;
    stft::StreamingStft stft;
    stft.prepare (frame, hop);
    ASSERT_EQ (stft.getFftSize(), 576);

    // The frequency lies halfway between bins 37 and 38, the hardest spot for leakage, and the
    // phase must still match there.
    const double omega = 2.0 * M_PI * (bin + 0.5) / stft.getFftSize();
    const double offset = 0.3;
    int hops = 0;

    for (int t = 0; t < 6 * frame; ++t)
    {
        stft.processSample ((float) std::cos (omega * t + offset), [&] (std::complex<float>* bins, int numBins)
        {
            if (t < frame) // history not yet full
                return;

            ++hops;
            // Sample t is the newest in the frame, so the frame starts at t - 575 and its centre
            // lies 288 later: t = 671 gives 384.
            const int centreSample = t - (frame - 1) + frame / 2;
            const double expectedPhase = std::remainder (omega * centreSample + offset, 2.0 * M_PI);
            // Folding the difference into -pi to pi keeps two phases on either side of the wrap
            // close together.
            EXPECT_NEAR (std::remainder (std::arg (bins[bin]) - expectedPhase, 2.0 * M_PI), 0.0, 1.0e-3) << t;

            // Outside the window's main lobe only side lobes remain.
            const float peak = std::abs (bins[bin]);
            for (int k = 0; k < numBins; ++k)
                if (std::abs (k - bin) > 4)
                    ASSERT_LT (std::abs (bins[k]), peak * 1.0e-3f) << "bin " << k << " at " << t;
        });
    }

    // The 2880 samples after the first frame hold 30 hops of 96. The count also fails the test if
    // the callback never got as far as its checks.
    EXPECT_GT (hops, 20);
}

TEST (StreamingStft, ResetDropsHistoryAndPendingOutput)
{
    stft::StreamingStft stft;
    stft.prepare (576, 96);
    for (int t = 0; t < 1000; ++t)
        stft.processSample (1.0f, leaveSpectrumAlone);

    stft.reset();
    for (int t = 0; t < 2000; ++t)
        ASSERT_EQ (stft.processSample (0.0f, leaveSpectrumAlone), 0.0f) << t;
}
