#include "OverdrivePedalCircuit.h"

#include "CircuitTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonewick::circuits;

using namespace circuit_test;

TEST (OverdrivePedalCircuitTest, DiodeFeedbackSolvesItsEquationAndLimits)
{
    constexpr double resistance = 151e3;
    const double a = 2.0 * 2.52e-9 * resistance;
    const double vt = 1.752 * 0.02585;
    double previous = -1.0;
    for (const double u : { 1e-4, 0.01, 0.1, 0.5, 1.0, 3.0, 30.0, 1000.0 })
    {
        const double v = OverdrivePedalCircuit::diodeFeedback (u, resistance);
        EXPECT_NEAR (v + a * std::sinh (v / vt), u, 1e-9 * std::max (1.0, u)) << "u " << u;
        EXPECT_DOUBLE_EQ (OverdrivePedalCircuit::diodeFeedback (-u, resistance), -v);
        EXPECT_GT (v, previous);
        EXPECT_LT (v, 0.7);
        previous = v;
    }
    // Small signals pass the feedback linearly, with the diodes' small-signal conductance.
    EXPECT_NEAR (OverdrivePedalCircuit::diodeFeedback (1e-4, resistance), 1e-4 / (1.0 + a / vt), 1e-9);
}

TEST (OverdrivePedalCircuitTest, SameSoundAtEveryTrainingRate)
{
    // The four pedal models learn one circuit: its response must not depend on the rate.
    double reference = 0.0;
    for (const double rate : { 96000.0, 44100.0, 48000.0, 88200.0 })
    {
        for (const double level : { 0.01, 0.3 })
        {
            const double out = rms (OverdrivePedalCircuit (rate).render (sine (1000.0, level, rate, 0.2)));
            if (rate == 96000.0 && level > 0.1)
                reference = out;
            if (level > 0.1)
                EXPECT_NEAR (20.0 * std::log10 (out / reference), 0.0, 0.1) << rate;
        }
    }
}

TEST (OverdrivePedalCircuitTest, ClipsHardPlayingMoreThanSoft)
{
    const double rate = 48000.0;
    const double soft = rms (OverdrivePedalCircuit (rate).render (sine (1000.0, 0.01, rate, 0.2)));
    const double hard = rms (OverdrivePedalCircuit (rate).render (sine (1000.0, 0.5, rate, 0.2)));
    EXPECT_LT (hard / soft, 0.5 * 50.0); // 34 dB more input, well under 34 dB more output
}
