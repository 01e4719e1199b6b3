#include "Filters.h"
#include "Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace tonewick::circuits;

TEST (OversamplerTest, OversamplingRoundTripKeepsTheAudioBandAndItsTiming)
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

TEST (OversamplerTest, DownsamplingRejectsWhatWouldFoldBack)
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
    EXPECT_LT (20.0 * std::log10 (peak), -80.0);
}

TEST (OversamplerTest, OversamplerRefusesAFactorBelowOne)
{
    EXPECT_THROW (Oversampler (0), std::invalid_argument);
}
