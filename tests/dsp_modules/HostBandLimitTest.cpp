/*
 * Measures a low-pass that runs at the 96 kHz model rate before the signal goes down to a lower
 * host rate. Sines through a prepared filter give its gain at single frequencies, and exact
 * comparisons cover the inactive case and the separate channels. The filter works in place and
 * keeps state between calls, so each gain reading starts with a reset.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/resampler/HostBandLimit.h"

#include <cmath>
#include <vector>

using KorvaneDigital::HostBandLimit;

namespace
{
constexpr double modelRate = 96000.0;

/** Steady-state gain in dB (by power, over whole periods of the test tones) of channel 0 for a sine at `frequency`, at the model rate. */
double gainDb (HostBandLimit& filter, double frequency)
{
    filter.reset();
    // Each part lasts 0.1 s, so a tone at a multiple of 10 Hz fits whole periods into the measured
    // half: 19900 Hz gives 1990.
    const int settle = 9600, length = 9600;
    std::vector<float> x ((size_t) (settle + length));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / modelRate);
    filter.process (0, x.data(), (int) x.size());
    double sum = 0.0;
    for (int i = settle; i < settle + length; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    // A full-scale sine has mean square 1/2, so the factor 2 puts unity gain at 0 dB.
    return 10.0 * std::log10 (2.0 * sum / length);
}
} // namespace

TEST (HostBandLimit, RunsOnlyWhereSomethingCouldFoldIntoTheAudioBand)
{
    struct Case
    {
        double hostRate;
        bool active;
    };
    // At 48000 Hz a 28000 Hz component folds to 20000 Hz. At 88200 Hz even the model rate's top,
    // 48000 Hz, folds only to 40200 Hz, above the audio band.
    for (const auto& c : { Case { 22050.0, true }, Case { 44100.0, true }, Case { 48000.0, true }, Case { 88200.0, false },
                           Case { 96000.0, false }, Case { 192000.0, false } })
    {
        HostBandLimit filter;
        filter.prepare (c.hostRate, modelRate, 2);
        EXPECT_EQ (filter.isActive(), c.active) << c.hostRate;
    }

    // Inactive, it leaves the signal alone.
    HostBandLimit idle;
    idle.prepare (96000.0, modelRate, 1);
    std::vector<float> x { 0.5f, -0.25f, 1.0f };
    idle.process (0, x.data(), (int) x.size());
    EXPECT_EQ (x, (std::vector<float> { 0.5f, -0.25f, 1.0f }));
}

TEST (HostBandLimit, PassesTheAudioBandAndRejectsWhatWouldFoldIntoIt)
{
    for (const auto hostRate : { 44100.0, 48000.0 })
    {
        HostBandLimit filter;
        filter.prepare (hostRate, modelRate, 2);
        ASSERT_TRUE (filter.isActive());
        SCOPED_TRACE (hostRate);

        for (const auto f : { 100.0, 1000.0, 8000.0, 15000.0, 19900.0 })
            EXPECT_NEAR (gainDb (filter, f), 0.0, 0.05) << f;

        // Everything from host rate - 20 kHz up would fold into the audio band.
        for (const auto f : { hostRate - 20000.0, hostRate - 16000.0, 30000.0, 40000.0, 47000.0 })
            EXPECT_LT (gainDb (filter, f), -85.0) << f;
    }
}

TEST (HostBandLimit, ChannelsKeepStatesOfTheirOwn)
{
    HostBandLimit both, alone;
    both.prepare (44100.0, modelRate, 2);
    alone.prepare (44100.0, modelRate, 1);

    std::vector<float> noise (512), silence (512, 0.0f);
    juce::Random random (3);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;
    // Copied first because process overwrites its input.
    auto expected = noise;
    alone.process (0, expected.data(), 512);

    both.process (1, silence.data(), 512);
    both.process (0, noise.data(), 512);
    EXPECT_EQ (noise, expected);
    for (const auto v : silence)
        EXPECT_EQ (v, 0.0f);
}
