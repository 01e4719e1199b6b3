/*
 * Generates synthetic guitar takes and checks properties instead of exact waveforms: a seed
 * decides the take, length and peak are fixed, and loudness varies widely within it. Most of the
 * tests cut takes into windows and compare their peaks, which allows a comparison across sample
 * rates where single samples do not line up.
 */
#include "GuitarDiGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tonewick::circuits;

namespace
{
// Sets rate, seed and length, and leaves any other setting at its default.
GuitarDiSettings settings (double rate, uint32_t seed, double seconds = 6.0)
{
    GuitarDiSettings s;
    s.sampleRate = rate;
    s.seed = seed;
    s.seconds = seconds;
    return s;
}

// Covers begin up to but not including end, and stops at the end of the vector. An empty range
// gives 0.
float peakOf (const std::vector<float>& x, size_t begin, size_t end)
{
    float peak = 0.0f;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}
} // namespace

TEST (GuitarDiGeneratorTest, OneSeedGivesOneTakeAndAnotherSeedAnother)
{
    const auto a = generateGuitarDi (settings (44100.0, 4));
    const auto b = generateGuitarDi (settings (44100.0, 4));
    const auto c = generateGuitarDi (settings (44100.0, 5));
    EXPECT_EQ (a, b);
    // Equal lengths are required first, so that the difference checked next must lie in the
    // samples.
    ASSERT_EQ (a.size(), c.size());
    EXPECT_NE (a, c);
}

TEST (GuitarDiGeneratorTest, TakeHasItsLengthPeakAndOnlyFiniteSamples)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto take = generateGuitarDi (settings (rate, 9, 4.0));
        EXPECT_EQ (take.size(), static_cast<size_t> (4.0 * rate));
        EXPECT_TRUE (std::all_of (take.begin(), take.end(), [] (float v) { return std::isfinite (v); }));
        EXPECT_NEAR (peakOf (take, 0, take.size()), 0.8f, 1e-3f);
    }
}

TEST (GuitarDiGeneratorTest, PlayingRangesFromVerySoftToHard)
{
    const double rate = 48000.0;
    const auto take = generateGuitarDi (settings (rate, 1, 30.0));
    float loudest = 0.0f, softest = 1.0f;
    const auto window = static_cast<size_t> (rate / 2);
    // The strict comparison leaves out a window that ends exactly at the end of the take: 30 s in
    // half-second windows gives 59, not 60.
    for (size_t start = 0; start + window < take.size(); start += window)
    {
        const float peak = peakOf (take, start, start + window);
        loudest = std::max (loudest, peak);
        if (peak > 1e-3f) // a window with playing in it
            softest = std::min (softest, peak);
    }
    // 24 dB means that the loudest window peaks at nearly 16 times the level of the softest one
    // with playing in it.
    EXPECT_GT (20.0 * std::log10 (loudest / softest), 24.0);
}

TEST (GuitarDiGeneratorTest, SameTakeAtEveryRate)
{
    // The performance is drawn before rendering, so every rate plays the same notes: the
    // level over time must agree between two rates.
    const auto low = generateGuitarDi (settings (44100.0, 3, 5.0));
    const auto high = generateGuitarDi (settings (88200.0, 3, 5.0));
    for (int w = 0; w < 10; ++w)
    {
        // Both ranges cover the same half second, 22050 samples at 44.1 kHz and 44100 at 88.2 kHz;
        // ten of them span the 5 s take.
        const auto a = peakOf (low, static_cast<size_t> (w * 22050), static_cast<size_t> ((w + 1) * 22050));
        const auto b = peakOf (high, static_cast<size_t> (w * 44100), static_cast<size_t> ((w + 1) * 44100));
        // The tolerance is 15 % of the louder peak, and the small constant keeps near-silent
        // windows from having to match almost exactly.
        EXPECT_NEAR (a, b, 0.15f * std::max (a, b) + 1e-4f) << "window " << w;
    }
}

TEST (GuitarDiGeneratorTest, PalmMutedRiffDecaysQuickly)
{
    auto s = settings (48000.0, 2, 3.0);
    const auto riff = generateGuitarDi (s, GuitarPhrase::palmMutedRiff);
    // Muted chugs: most 10 ms windows sit well below the take's peak.
    int quiet = 0, windows = 0;
    // 480 samples are 10 ms at 48 kHz. With the last window left out, 3 s gives 299 windows, so at
    // least 150 must be quiet.
    for (size_t start = 0; start + 480 < riff.size(); start += 480, ++windows)
        quiet += peakOf (riff, start, start + 480) < 0.4f ? 1 : 0;
    EXPECT_GT (quiet, windows / 2);
}
