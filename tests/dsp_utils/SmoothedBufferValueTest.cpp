/*
 * Checks the linear ramps SmoothedBufferValue renders into its own buffer. Each process() call
 * takes a target and a sample count, and a ramp that doesn't finish goes on in the next block.
 * prepare() comes first, and reset() then jumps to a value without a ramp.
 */
#include <gtest/gtest.h>

#include "dsp_utils/SmoothedBufferValue.h"

#include <cmath>

TEST (DspUtilsSmoothedBufferValue, RendersALinearRampThenTheSteadyTarget)
{
    dsputils::SmoothedBufferValue<float> value;
    value.prepare (1000.0, 16, 0.008); // 8-sample ramps
    value.reset (1.0f);

    value.process (0.0f, 16);
    const auto* data = value.getSmoothedBuffer();
    // The first sample is already one step along: 0.875, then down to 0 at index 7.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (data[i], 1.0f - 0.125f * (float) (i + 1), 1.0e-6f) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ (data[i], 0.0f) << i;
    EXPECT_TRUE (value.wasSmoothingInLastBlock());

    value.process (0.0f, 4);
    EXPECT_FALSE (value.wasSmoothingInLastBlock());
    EXPECT_EQ (value.getSmoothedBuffer()[3], 0.0f);
}

TEST (DspUtilsSmoothedBufferValue, ChangingTheRampLengthKeepsTheCurrentPosition)
{
    dsputils::SmoothedBufferValue<float> value;
    value.prepare (1000.0, 8, 0.004);
    value.reset (0.0f);
    value.process (1.0f, 2); // half-way
    value.setRampLength (1000.0, 0.010);

    // The 0.5 still to go is spread over the new 10 samples, so the first one is 0.55. Starting
    // again from 0 would give 0.1.
    value.process (1.0f, 8);
    EXPECT_NEAR (value.getSmoothedBuffer()[0], 0.5f + 0.05f, 1.0e-6f);
}

TEST (DspUtilsSmoothedBufferValue, RampsLinearlyAcrossBlocksAndEndsExactlyOnTheTarget)
{
    dsputils::SmoothedBufferValue<float> value;
    // This form takes the block size, the ramp length in samples and the start value.
    value.prepare (8, 10, 0.0f); // 10-sample ramps

    value.process (1.0f, 6);
    const auto* data = value.getSmoothedBuffer();
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (data[i], 0.1f * (float) (i + 1), 1.0e-6f);

    value.process (1.0f, 6); // same target: the ramp goes on
    EXPECT_NEAR (data[0], 0.7f, 1.0e-6f);
    EXPECT_EQ (data[3], 1.0f) << "ends exactly on the target";
    EXPECT_EQ (data[5], 1.0f);

    // A target within float tolerance of the running one does not restart the ramp.
    value.reset (0.0f);
    value.process (1.0f, 2);
    value.process (std::nextafter (1.0f, 2.0f), 2);
    // Two blocks of two steps reach 0.4. A ramp restarted at 0.2 would give 0.2 + 2 * 0.08 = 0.36.
    EXPECT_NEAR (data[1], 0.4f, 1.0e-6f);
}

TEST (DspUtilsSmoothedBufferValue, ABlockLongerThanPreparedNeverGrowsTheBufferButKeepsTheRampsTime)
{
    dsputils::SmoothedBufferValue<float> steady;
    steady.prepare (4, 10, 0.5f);
    steady.process (0.5f, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (steady.getSmoothedBuffer()[i], 0.5f);

   #if ! JUCE_DEBUG // the longer block is an owner's mistake that a debug build asserts on
    dsputils::SmoothedBufferValue<float> value;
    value.prepare (4, 10, 0.0f);
    const auto* before = value.getSmoothedBuffer();
    value.process (1.0f, 8); // eight samples of a ten-sample ramp pass
    EXPECT_EQ (value.getSmoothedBuffer(), before);
    EXPECT_EQ (value.getCapacity(), 4);
    // All 8 samples count towards the ramp although the buffer holds 4.
    EXPECT_NEAR (value.getCurrentValue(), 0.8f, 1.0e-6f);
   #endif
}
