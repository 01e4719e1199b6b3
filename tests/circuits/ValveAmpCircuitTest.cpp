#include "ValveAmpCircuit.h"

#include "CircuitTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonewick::circuits;

using namespace circuit_test;

TEST (ValveAmpCircuitTest, TriodeIsAsymmetricWithUnitSlopeAtRest)
{
    EXPECT_NEAR (ValveAmpCircuit::triode (0.0), 0.0, 1e-12);
    EXPECT_NEAR ((ValveAmpCircuit::triode (1e-6) - ValveAmpCircuit::triode (-1e-6)) / 2e-6, 1.0, 1e-6);
    // Grid conduction (positive) limits sooner than cut-off (negative).
    EXPECT_LT (ValveAmpCircuit::triode (4.0), -ValveAmpCircuit::triode (-4.0));
    EXPECT_LT (ValveAmpCircuit::triode (100.0), 1.0);
}

TEST (ValveAmpCircuitTest, GainPotRaisesTheLevel)
{
    const double rate = 96000.0;
    const auto input = sine (220.0, 0.2, rate, 0.25);
    double previousLevel = 0.0;
    for (const double gain : { 0.059, 0.2765, 0.494, 0.7115, 0.929 })
    {
        const auto output = ValveAmpCircuit (rate, gain).render (input);
        ASSERT_EQ (output.size(), input.size());
        const double level = rms (output);
        EXPECT_GT (level, previousLevel) << "gain " << gain;
        previousLevel = level;
    }
}

namespace
{
// Amplitude of the component at `frequency` over the second half of x (a whole number of its
// periods there), by correlation.
double amplitudeAt (const std::vector<float>& x, double frequency, double rate)
{
    const size_t start = x.size() / 2;
    const auto periods = std::floor (static_cast<double> (x.size() - start) * frequency / rate);
    const auto length = static_cast<size_t> (periods * rate / frequency);
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double phase = twoPi * frequency * static_cast<double> (i) / rate;
        re += x[start + i] * std::cos (phase);
        im += x[start + i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / static_cast<double> (length);
}
} // namespace

TEST (ValveAmpCircuitTest, DistortionRisesWithTheGainPotAndKeepsItsSecondHarmonic)
{
    // A firmly played note's level. From nearly clean at the bottom of the pot to heavily
    // saturated at the top, rising all the way, with a valve stage's second harmonic throughout.
    const double rate = 96000.0, f0 = 220.0;
    const auto input = sine (f0, 0.125, rate, 0.5);
    double previousThd = 0.0;
    for (const double gain : { 0.059, 0.2765, 0.494, 0.7115, 0.929 })
    {
        const auto output = ValveAmpCircuit (rate, gain).render (input);
        const double fundamental = amplitudeAt (output, f0, rate);
        double harmonics = 0.0;
        for (int k = 2; k * f0 < 20000.0; ++k)
            harmonics += std::pow (amplitudeAt (output, k * f0, rate), 2.0);
        const double thd = std::sqrt (harmonics) / fundamental;
        const double second = amplitudeAt (output, 2.0 * f0, rate) / fundamental;

        EXPECT_GT (thd, previousThd) << "gain " << gain;
        EXPECT_GT (second, 0.003) << "gain " << gain;
        if (gain < 0.1)
            EXPECT_LT (thd, 0.03);
        if (gain > 0.9)
            EXPECT_GT (thd, 0.35);
        previousThd = thd;
    }
}

TEST (ValveAmpCircuitTest, OutputHasTheOppositePolarity)
{
    // A short positive click comes out as a negative one first.
    const double rate = 96000.0;
    std::vector<float> click (4800, 0.0f);
    for (int i = 100; i < 110; ++i)
        click[static_cast<size_t> (i)] = 0.01f;
    for (const double gain : { 0.059, 0.929 })
    {
        const auto out = ValveAmpCircuit (rate, gain).render (click);
        size_t loudest = 0;
        for (size_t i = 0; i < 300; ++i)
            if (std::abs (out[i]) > std::abs (out[loudest]))
                loudest = i;
        EXPECT_LT (out[loudest], 0.0f) << "gain " << gain;
    }
}

TEST (ValveAmpCircuitTest, SilenceStaysSilent)
{
    const std::vector<float> silence (9600, 0.0f);
    for (const auto v : ValveAmpCircuit (96000.0, 0.929).render (silence))
        ASSERT_EQ (v, 0.0f);
}
