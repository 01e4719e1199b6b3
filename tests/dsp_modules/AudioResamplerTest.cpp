#include <gtest/gtest.h>

#include "KX_dsp_modules/resampler/AudioResampler.h"

#include <algorithm>
#include <cmath>
#include <functional>

using Resampler = KorvaneDigital::DefaultAudioResampler;

namespace
{
constexpr double modelRate = 96000.0;

/** Streams a generated signal through a round trip (identity at the target rate) in blocks,
    returning the host-rate output. */
std::vector<float> roundTrip (Resampler& resampler, double hostRate, int blockSize, int totalSamples,
                              const std::function<float (int)>& signal, std::vector<int>* upCounts = nullptr,
                              int* originMoves = nullptr)
{
    resampler.prepareToPlay (blockSize, hostRate, modelRate, 1);
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (1, blockSize);

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, totalSamples - start);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, signal (start + i));

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 1, (size_t) n);
        auto up = resampler.processSamplesUp (block);
        if (upCounts != nullptr)
            upCounts->push_back ((int) up.getNumSamples());

        const auto moved = resampler.processSamplesDown (block);
        if (originMoves != nullptr)
            *originMoves += moved;

        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return output;
}

/** Every row of a 33 x 8 kernel table is filled, sums to one, and rows 0 and 32 pick a single
    sample (the kernel interpolates: it passes the samples it sits on unchanged). */
void expectInterpolatingRows (const std::vector<float>& table)
{
    ASSERT_EQ (table.size(), 264u);
    for (int row = 0; row <= 32; ++row)
    {
        double sum = 0.0;
        for (int j = 0; j < 8; ++j)
        {
            EXPECT_NE (table[(size_t) (row * 8 + j)], -8888.0f);
            sum += table[(size_t) (row * 8 + j)];
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-6) << row;
    }
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_EQ (table[(size_t) j], j == 3 ? 1.0f : 0.0f);
        EXPECT_EQ (table[(size_t) (32 * 8 + j)], j == 4 ? 1.0f : 0.0f);
    }
}

double sineAmplitudeAt (const std::vector<float>& x, double frequency, double rate, int from)
{
    double re = 0.0, im = 0.0;
    const auto count = (int) x.size() - from;
    for (int i = from; i < (int) x.size(); ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        re += x[(size_t) i] * std::cos (phase);
        im += x[(size_t) i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / count;
}
} // namespace

TEST (AudioResampler, SizesAndDelaysPerHostRate)
{
    struct Case
    {
        double hostRate;
        int history, delayAtTarget, maxUpsampled;
        double delayInHostSamples;
    };

    const Case cases[] = {
        { 44100.0, 18, 14, 1115, 6.43 },
        { 48000.0, 18, 14, 1024, 7.0 },
        { 88200.0, 14, 10, 558, 9.19 },
        { 96000.0, 0, 0, 512, 0.0 },
        { 176400.0, 12, 8, 279, 14.7 },
        { 192000.0, 12, 8, 256, 16.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        Resampler resampler;
        EXPECT_EQ (resampler.prepareToPlay (512, c.hostRate, modelRate, 2), c.maxUpsampled);
        EXPECT_EQ (resampler.getDelayInTargetSamples(), c.delayAtTarget);
        EXPECT_NEAR (resampler.getDelayInHostSamples(), c.delayInHostSamples, 0.01);
        if (c.hostRate != modelRate)
            EXPECT_EQ (resampler.getOutputHistorySize(), c.history);
    }
}

TEST (AudioResampler, DecimationTableRowsInterpolateAndSumToOne)
{
    Resampler resampler;
    resampler.prepareToPlay (64, 48000.0, modelRate, 1);
    expectInterpolatingRows (resampler.getDecimationTable());
}

// The down-conversion reads the 96 kHz stream at 44.1 kHz: its kernel's image of a tone at f,
// at 96 kHz - f, folds to |f - 7.8 kHz|. It must stay far below the tone (the Hann kernel let
// 7919 Hz back at 119 Hz only 55 dB down).
TEST (AudioResampler, DownConversionFoldsNoImageOfATone)
{
    constexpr double hostRate = 44100.0;
    for (const auto frequency : { 4999.0, 7919.0, 12000.0 })
    {
        Resampler resampler;
        const auto omega = juce::MathConstants<double>::twoPi * frequency / hostRate;
        const auto out = roundTrip (resampler, hostRate, 512, (int) hostRate, [&] (int i) { return (float) (0.5 * std::sin (omega * i)); });

        // Hann-windowed correlation over the settled second half: no leakage from the tone.
        const auto from = (int) out.size() / 2;
        std::vector<float> windowed (out.begin() + from, out.end());
        for (size_t i = 0; i < windowed.size(); ++i)
            windowed[i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) windowed.size()));
        const auto image = std::abs (frequency - (modelRate - 2.0 * hostRate));
        const auto ratioDb = 20.0 * std::log10 (sineAmplitudeAt (windowed, image, hostRate, 0) / sineAmplitudeAt (windowed, frequency, hostRate, 0));
        EXPECT_LT (ratioDb, frequency < 10000.0 ? -80.0 : -70.0) << frequency << " Hz folds to " << image << " Hz";
    }
}

TEST (AudioResampler, SincTableRowsInterpolateAndSumToOne)
{
    Resampler resampler;
    resampler.prepareToPlay (64, 48000.0, modelRate, 1);
    expectInterpolatingRows (resampler.getSincTable());
}

TEST (AudioResampler, EqualRatesPassTheBlockThroughBitExact)
{
    Resampler resampler;
    resampler.prepareToPlay (256, modelRate, modelRate, 2);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> original (buffer);

    juce::dsp::AudioBlock<float> block (buffer);
    auto up = resampler.processSamplesUp (block);
    EXPECT_EQ (up.getChannelPointer (0), buffer.getWritePointer (0));
    EXPECT_EQ (up.getNumSamples(), 256u);
    resampler.processSamplesDown (block);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST (AudioResampler, FirstBlockCountAndImpulseDelayAt48k)
{
    Resampler resampler;
    std::vector<int> counts;
    auto out = roundTrip (resampler, 48000.0, 512, 512, [] (int i) { return i == 0 ? 1.0f : 0.0f; }, &counts);

    EXPECT_EQ (counts.front(), 1016);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0f) << i;
    EXPECT_NE (out[7], 0.0f) << "the impulse response begins at host sample 7";
    EXPECT_GT (*std::max_element (out.begin(), out.end()), 0.5f);
}

TEST (AudioResampler, UpConvertedCountsFollowTheRateRatio)
{
    for (const auto hostRate : { 44100.0, 48000.0, 88200.0, 176400.0, 192000.0 })
    {
        for (const auto blockSize : { 512, 333, 64 })
        {
            SCOPED_TRACE (juce::String (hostRate) + " Hz, block " + juce::String (blockSize));
            Resampler resampler;
            std::vector<int> counts;
            roundTrip (resampler, hostRate, blockSize, (int) hostRate / 4, [] (int) { return 0.0f; }, &counts);

            const auto exact = blockSize * modelRate / hostRate;
            EXPECT_NEAR (counts.front(), (blockSize - 4) * modelRate / hostRate, 1.0);
            for (size_t k = 1; k + 1 < counts.size(); ++k)
            {
                EXPECT_GE (counts[k], (int) std::floor (exact));
                EXPECT_LE (counts[k], (int) std::ceil (exact));
                EXPECT_LE (counts[k], resampler.getMaxUpsampledSamples());
            }
        }
    }
}

TEST (AudioResampler, DirectCurrentComesBackUnchanged)
{
    for (const auto hostRate : { 44100.0, 48000.0, 88200.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (hostRate);
        Resampler resampler;
        auto out = roundTrip (resampler, hostRate, 480, (int) hostRate / 10, [] (int) { return 0.5f; });
        for (size_t i = out.size() / 2; i < out.size(); ++i)
            ASSERT_NEAR (out[i], 0.5f, 1.0e-4f) << i;
    }
}

TEST (AudioResampler, StaysContinuousAcrossTheTimeOriginShift)
{
    // 2.5 s of a 1 kHz sine at 44.1 kHz: the time origin moves twice. The output must stay a
    // clean, delayed copy of the input all the way through.
    constexpr double hostRate = 44100.0, frequency = 1000.0;
    const auto sine = [] (int i) { return 0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / hostRate); };

    Resampler resampler;
    int originMoves = 0;
    auto out = roundTrip (resampler, hostRate, 512, (int) (2.5 * hostRate), [&] (int i) { return (float) sine (i); }, nullptr, &originMoves);
    EXPECT_EQ (originMoves, 2);

    // Fit the steady response (resampler delay plus the low-pass's phase) on the first second,
    // before any origin move, then hold the whole run to it.
    const auto omega = juce::MathConstants<double>::twoPi * frequency / hostRate;
    double a = 0.0, b = 0.0;
    const int fitFrom = 2000, fitTo = 40000;
    for (int i = fitFrom; i < fitTo; ++i)
    {
        a += out[(size_t) i] * std::cos (omega * i);
        b += out[(size_t) i] * std::sin (omega * i);
    }
    a *= 2.0 / (fitTo - fitFrom);
    b *= 2.0 / (fitTo - fitFrom);
    EXPECT_NEAR (std::sqrt (a * a + b * b), 0.5, 0.005);

    double worst = 0.0;
    for (size_t i = fitFrom; i < out.size(); ++i)
        worst = std::max (worst, std::abs (out[i] - (a * std::cos (omega * (double) i) + b * std::sin (omega * (double) i))));
    EXPECT_LT (worst, 2.0e-3);
}

TEST (AudioResampler, LowPassCutsAboveTheAudioBandAtEveryHostRate)
{
    // The band limit sits near 21.6 kHz whichever stream the filter runs on.
    struct Case
    {
        double hostRate, frequency, minGain, maxGain;
    };

    const Case cases[] = {
        { 48000.0, 10000.0, 0.98, 1.01 },
        { 192000.0, 10000.0, 0.98, 1.01 },
        { 192000.0, 30000.0, 0.0, 0.12 },
        { 176400.0, 32000.0, 0.0, 0.08 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hostRate) + " Hz host, " + juce::String (c.frequency) + " Hz sine");
        Resampler resampler;
        const auto rate = c.hostRate;
        auto out = roundTrip (resampler, rate, 512, (int) rate / 5,
                              [&] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * c.frequency * i / rate); });
        const auto gain = sineAmplitudeAt (out, c.frequency, rate, (int) out.size() / 2);
        EXPECT_GE (gain, c.minGain);
        EXPECT_LE (gain, c.maxGain);
    }
}

TEST (AudioResampler, ResetRestartsTheStreamAsIfFreshlyPrepared)
{
    const auto noise = [] (int i) { return (float) std::sin (i * 0.37) * 0.3f; };

    Resampler fresh;
    auto expected = roundTrip (fresh, 44100.0, 256, 4096, noise);

    Resampler reused;
    roundTrip (reused, 44100.0, 256, 3000, [] (int) { return 0.9f; });
    reused.reset();

    juce::AudioBuffer<float> buffer (1, 256);
    std::vector<float> output;
    for (int start = 0; start < 4096; start += 256)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, noise (start + i));
        juce::dsp::AudioBlock<float> block (buffer);
        reused.processSamplesUp (block);
        reused.processSamplesDown (block);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }

    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (output[i], expected[i]) << i;
}

TEST (AudioResampler, BlockLongerThanPreparedIsCutAndTheStreamGoesOn)
{
    Resampler resampler;
    const auto maxUp = resampler.prepareToPlay (128, 48000.0, modelRate, 1);

    juce::AudioBuffer<float> buffer (1, 1024);
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 1024; ++i)
            buffer.setSample (0, i, 0.25f);
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = resampler.processSamplesUp (block);
        EXPECT_LE ((int) up.getNumSamples(), maxUp);
        resampler.processSamplesDown (block);

        for (int i = 128; i < 1024; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "samples beyond the prepared block size are not converted";
    }
    EXPECT_NEAR (buffer.getSample (0, 127), 0.25f, 1.0e-3f) << "the converted part stays continuous";
}
