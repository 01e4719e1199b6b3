/*
 * Checks a smoother that writes one ramp value per sample into a buffer, going on across blocks
 * and growing the buffer when a block is longer than prepared.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/smoothing/SmoothedBufferValue.h"

TEST (SmoothedBufferValue, RampsLinearlyAcrossBlocksAndHoldsTheTarget)
{
    kx::SmoothedBufferValue value;
    value.prepare (8);
    value.smoother.reset (1000.0, 0.01); // 10-sample ramps
    value.smoother.setCurrentAndTargetValue (0.0f);

    value.process (1.0f, 6);
    const auto* data = value.smoothedBuffer.getReadPointer (0);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (data[i], 0.1f * (float) (i + 1), 1.0e-6f);

    value.process (1.0f, 6); // same target: the ramp goes on
    // Fetched again after each call, since process may grow the buffer and move its memory.
    data = value.smoothedBuffer.getReadPointer (0);
    EXPECT_NEAR (data[0], 0.7f, 1.0e-6f);
    // Six steps are behind it, so this block holds 0.7, 0.8, 0.9, 1.0 and then stays at the
    // target.
    EXPECT_EQ (data[3], 1.0f) << "ends exactly on the target";
    EXPECT_EQ (data[5], 1.0f);
}

TEST (SmoothedBufferValue, SteadyTargetFillsTheBlockAndLongerBlocksGrowTheBuffer)
{
    kx::SmoothedBufferValue value;
    value.prepare (4);
    value.smoother.setCurrentAndTargetValue (0.5f);

    value.process (0.5f, 32);
    ASSERT_GE (value.smoothedBuffer.getNumSamples(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (value.smoothedBuffer.getSample (0, i), 0.5f);
}
