/*
 * Checks the smoother's two stages, a linear ramp and a follower that rounds it off, from prepared
 * constants to the final resting value. The tests that process audio call prepare, then resetTo
 * for a known start, then process, and read the result from values.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/smoothing/SmoothedParameterBuffer.h"

#include <cmath>

using KorvaneDigital::SmoothedParameterBuffer;

TEST (SmoothedParameterBuffer, PreparesRampLengthAndFollowerSpeed)
{
    SmoothedParameterBuffer s;
    s.prepare (96000.0, 128, 0.05, 0.05);
    // 0.05 s at 96000 Hz is 4800 samples; the follower speed is 3 / 0.05 = 60 rad/s.
    EXPECT_EQ (s.rampLength, 4800);
    EXPECT_FLOAT_EQ (s.omega, 60.0f);
    EXPECT_EQ (s.values.size(), 128u);
}

TEST (SmoothedParameterBuffer, FollowerRoundsOffAOneSampleRampLikeACriticallyDampedSystem)
{
    SmoothedParameterBuffer s;
    // A ramp of 0.001 s at 1000 Hz lasts one sample, so the follower sees practically a step.
    s.prepare (1000.0, 1000, 0.001, 0.1);
    s.resetTo (0.0f);
    s.process (1.0f, 1000);

    // Critically damped step response: 1 - (1 + w t) e^(-w t), w = 30 rad/s.
    for (int i : { 10, 50, 200 })
    {
        // values[0] already lies one sample after the step, so index 10 means t = 0.011 s.
        const auto t = (float) (i + 1) / 1000.0f;
        EXPECT_NEAR (s.values[(size_t) i], 1.0f - (1.0f + 30.0f * t) * std::exp (-30.0f * t), 1.0e-4f) << i;
    }
}

TEST (SmoothedParameterBuffer, RestingValueFillsTheBlock)
{
    SmoothedParameterBuffer s;
    s.prepare (48000.0, 64, 0.05, 0.05);
    s.resetTo (0.25f);
    s.process (0.25f, 64);
    EXPECT_FALSE (s.isMoving());
    for (auto v : s.values)
        ASSERT_EQ (v, 0.25f);
}

TEST (SmoothedParameterBuffer, WithoutARampLengthAChangeJumps)
{
    SmoothedParameterBuffer s;
    // With a zero ramp time the follower is skipped as well, despite its 0.1 s.
    s.prepare (1000.0, 16, 0.0, 0.1);
    s.resetTo (0.0f);
    s.process (1.0f, 16);
    EXPECT_FALSE (s.isMoving());
    EXPECT_EQ (s.values[0], 1.0f);
}

TEST (SmoothedParameterBuffer, SettlesExactlyOnTheTargetAtTheModelRate)
{
    SmoothedParameterBuffer s;
    s.prepare (96000.0, 256, 0.05, 0.05);
    s.resetTo (0.059f);
    int blocks = 0;
    do
        s.process (0.929f, 256);
    while (s.isMoving() && ++blocks < 1000);

    // A block lasts 256 / 96000 s, about 2.7 ms, so 200 blocks are about 0.53 s.
    EXPECT_LT (blocks, 200) << "settles within about half a second";
    s.process (0.929f, 256);
    EXPECT_EQ (s.values[255], 0.929f);
}
