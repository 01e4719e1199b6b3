#include "Filters.h"
#include "Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonewick::circuits;

namespace
{
double db (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

TEST (FiltersTest, AnalogueDesignsHitTheirCornersAndGainsAtEveryRate)
{
    struct Case
    {
        const char* name;
        Biquad (*make) (double fs);
        double frequency;
        double expectedDb;
    };
    const Case cases[] = {
        { "low-pass corner", [] (double fs) { return Biquad::lowPass (1000.0, 0.70710678, fs); }, 1000.0, -3.0103 },
        { "low-pass pass band", [] (double fs) { return Biquad::lowPass (8000.0, 0.70710678, fs); }, 100.0, 0.0 },
        { "high-pass corner", [] (double fs) { return Biquad::highPass (55.0, 0.70710678, fs); }, 55.0, -3.0103 },
        { "one-pole low-pass corner", [] (double fs) { return Biquad::onePoleLowPass (723.0, fs); }, 723.0, -3.0103 },
        { "one-pole high-pass corner", [] (double fs) { return Biquad::onePoleHighPass (720.0, fs); }, 720.0, -3.0103 },
        { "peak centre", [] (double fs) { return Biquad::peak (550.0, 0.6, -6.0, fs); }, 550.0, -6.0 },
        { "low shelf floor", [] (double fs) { return Biquad::lowShelf (180.0, 0.6, -6.0, fs); }, 5.0, -6.0 },
        { "low shelf top", [] (double fs) { return Biquad::lowShelf (180.0, 0.6, -6.0, fs); }, 15000.0, 0.0 },
        { "high shelf top", [] (double fs) { return Biquad::highShelf (1400.0, 0.55, 9.0, fs); }, 20000.0, 9.0 },
        { "high shelf floor", [] (double fs) { return Biquad::highShelf (1400.0, 0.55, 9.0, fs); }, 10.0, 0.0 },
    };
    for (const auto& c : cases)
        for (const double fs : { 44100.0, 96000.0, 192000.0 })
            EXPECT_NEAR (db (c.make (fs).magnitudeAt (c.frequency, fs)), c.expectedDb, 0.15) << c.name << " at " << fs;
}

TEST (FiltersTest, ProcessingMatchesTheDesignedMagnitude)
{
    const double fs = 48000.0;
    auto filter = Biquad::peak (2000.0, 1.0, 6.0, fs);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const double x = std::sin (2.0 * pi * 2000.0 * i / fs);
        const double y = filter.process (x);
        if (i >= 4800)
        {
            inEnergy += x * x;
            outEnergy += y * y;
        }
    }
    EXPECT_NEAR (10.0 * std::log10 (outEnergy / inEnergy), 6.0, 0.05);
}

TEST (FiltersTest, OversamplingRoundTripKeepsTheAudioBandAndItsTiming)
{
    for (const int factor : { 2, 4 })
    {
        const Oversampler oversampler (factor);
        const double fs = 44100.0;
        std::vector<float> x (8192);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float> (0.5 * std::sin (2.0 * pi * 1000.0 * i / fs) + 0.3 * std::sin (2.0 * pi * 15000.0 * i / fs));

        const auto up = oversampler.up (x);
        ASSERT_EQ (up.size(), x.size() * static_cast<size_t> (factor));
        const auto back = oversampler.down (up);
        ASSERT_EQ (back.size(), x.size());

        double maxError = 0.0;
        for (size_t i = 512; i < x.size() - 512; ++i) // away from the edges
            maxError = std::max (maxError, std::abs (static_cast<double> (back[i] - x[i])));
        EXPECT_LT (maxError, 2e-3) << "factor " << factor;
    }
}

TEST (FiltersTest, DownsamplingRejectsWhatWouldFoldBack)
{
    const Oversampler oversampler (2);
    const double highRate = 192000.0;
    std::vector<double> tone (16384);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin (2.0 * pi * 60000.0 * i / highRate); // above the 48 kHz of the base rate
    const auto down = oversampler.down (tone);
    double peak = 0.0;
    for (size_t i = 512; i < down.size() - 512; ++i)
        peak = std::max (peak, std::abs (static_cast<double> (down[i])));
    EXPECT_LT (db (peak), -80.0);
}

TEST (FiltersTest, OversamplerRefusesAFactorBelowOne)
{
    EXPECT_THROW (Oversampler (0), std::invalid_argument);
}
