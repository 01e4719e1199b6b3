/*
 * Feeds synthetic frames to the pitch detector and compares the pitch it returns, in cents, with
 * the frequency that was generated; -1 is its answer for no pitch. Later tests reach into the
 * detector's state: they move the lowest allowed pitch, fill the correlation curve by hand to run
 * peak picking alone, and watch the storage of the peak list across frames.
 */
#include "KX_core/tuner/PitchMPM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> sine (float frequency, float rate, int length, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / rate);
    return x;
}

// An octave is 1200 cents, so an exact match gives 0. A measured -1 makes the logarithm NaN, which
// fails EXPECT_NEAR, so a missed pitch can't pass as a match.
float cents (float measured, float expected)
{
    return 1200.0f * std::log2 (measured / expected);
}
} // namespace

TEST (PitchMPMTest, FindsThePitchOfSinesAcrossTheRange)
{
    // Frequencies as the detector sees them: the frame rate is half the host rate.
    for (const float rate : { 22050.0f, 24000.0f, 48000.0f })
    {
        PitchMPM detector (2048, rate);
        for (const float frequency : { 82.4f, 110.0f, 220.0f, 440.0f, 1000.0f, 1318.5f })
        {
            // The longest period here is 48000 / 82.4, about 583 samples, so a frame of 2048 still
            // holds about 3.5 cycles.
            const auto x = sine (frequency, rate, 2048);
            const float pitch = detector.getPitch (x.data());
            EXPECT_NEAR (cents (pitch, frequency), 0.0f, 1.0f) << frequency << " Hz at " << rate;
        }
    }
}

TEST (PitchMPMTest, PicksTheFundamentalOfAHarmonicTone)
{
    // A strong second harmonic must not pull the result an octave up.
    PitchMPM detector (2048, 24000.0f);
    std::vector<float> x (2048);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float t = (float) i / 24000.0f;
        // The 392 Hz part is louder than the 196 Hz one, yet the sum repeats only every 24000 /
        // 196, about 122 samples. An octave error would read 1200 cents off.
        x[i] = 0.3f * std::sin (juce::MathConstants<float>::twoPi * 196.0f * t)
             + 0.5f * std::sin (juce::MathConstants<float>::twoPi * 392.0f * t)
             + 0.2f * std::sin (juce::MathConstants<float>::twoPi * 588.0f * t);
    }

    EXPECT_NEAR (cents (detector.getPitch (x.data()), 196.0f), 0.0f, 2.0f);
}

TEST (PitchMPMTest, SilenceAndNoiseGiveNoPitch)
{
    PitchMPM detector (2048, 24000.0f);
    std::vector<float> silence (2048, 0.0f);
    EXPECT_EQ (detector.getPitch (silence.data()), -1.0f);

    // The fixed seed gives the same noise on every run, scaled from 0..1 to -1..1.
    juce::Random random (7);
    std::vector<float> noise (2048);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;
    EXPECT_EQ (detector.getPitch (noise.data()), -1.0f);
}

TEST (PitchMPMTest, LowestPitchIsExclusive)
{
    PitchMPM detector (2048, 24000.0f);
    const auto x = sine (100.0f, 24000.0f, 2048);

    detector.lowestPitch = 0.0f;
    const float pitch = detector.getPitch (x.data());
    ASSERT_GT (pitch, 0.0f);

    // A limit equal to the reading rejects it; the next float below lets the identical reading
    // through again.
    detector.lowestPitch = pitch;
    EXPECT_EQ (detector.getPitch (x.data()), -1.0f);

    detector.lowestPitch = std::nextafter (pitch, 0.0f);
    EXPECT_EQ (detector.getPitch (x.data()), pitch);
}

TEST (PitchMPMTest, PeakPickingKeepsTheHighestMaximumOfEachPositiveLobe)
{
    PitchMPM detector (16, 1000.0f);
    // lag:             0     1     2      3      4     5     6     7      8     9     10    11    12    13     14    15
    const float v[] = { 1.0f, 0.5f, -0.2f, -0.1f, 0.3f, 0.3f, 0.2f, 0.4f, -0.3f, 0.0f, 0.6f, 0.9f, 0.9f, 0.5f, -0.1f, 0.2f };
    for (int i = 0; i < 16; ++i)
        detector.nsdf.set (i, v[i]);

    detector.peakPicking();

    // Lobe at lags 4-7: the plateau counts its first lag, and 7 is higher. Lobe 10-13: the
    // plateau's first lag. The lobe around lag 0 and the last lag never count.
    ASSERT_EQ (detector.maxPositions.size(), 2);
    EXPECT_EQ (detector.maxPositions[0], 7);
    EXPECT_EQ (detector.maxPositions[1], 11);
}

TEST (PitchMPMTest, StorageIsReusedBetweenFrames)
{
    PitchMPM detector (2048, 24000.0f);
    const auto x = sine (1000.0f, 24000.0f, 2048);
    detector.getPitch (x.data());
    // Taken after the first frame, which may still grow the list; the second must keep both
    // address and count.
    const auto* storage = detector.maxPositions.begin();
    const int firstCount = detector.maxPositions.size();

    detector.getPitch (x.data());
    EXPECT_EQ (detector.maxPositions.size(), firstCount);
    EXPECT_EQ (detector.maxPositions.begin(), storage);
}
