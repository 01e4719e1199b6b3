/*
 * Prepares a skip gate at three sample rates, applies the edition's timing and checks the
 * resulting hold and release.
 */
#include "gate/EditionSkipGateTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (EditionSkipGateTiming, HoldsFourteenSecondsAndFallsFortyDecibelsInThree)
{
    // Both holds are in samples: at 48000 Hz, 672000 is 14 s and 480000 is 10 s.
    struct Case { double rate; int hold, envelopeHold; };
    for (const auto& c : { Case { 48000.0, 672000, 480000 }, Case { 44100.0, 617400, 441000 }, Case { 96000.0, 1344000, 960000 } })
    {
        SCOPED_TRACE (c.rate);
        SkipGate<float> gate;
        gate.prepare (c.rate, 256, 2);
        // Takes no rate, so it has to follow prepare, which gives the gate one.
        TonewickGemel::applyEditionSkipGateTiming (gate);

        EXPECT_EQ (gate.holdSamples, c.hold);
        EXPECT_EQ (gate.envelope.holdSamples, c.envelopeHold);
        EXPECT_FLOAT_EQ (gate.releaseMs, 3000.0f);
        EXPECT_FLOAT_EQ (gate.holdMs, 14000.0f);

        // Three seconds of release take the gain down by 40 dB (to the coefficient's precision).
        const auto fall = std::pow ((double) gate.releaseCoefficient, 3.0 * c.rate);
        // Float rounding, up to about 3e-8 per sample, compounds over 288000 samples at 96 kHz to
        // roughly 0.075 dB, hence the tolerance.
        EXPECT_NEAR (20.0 * std::log10 (fall), -40.0, 0.1);
    }
}
} // namespace
