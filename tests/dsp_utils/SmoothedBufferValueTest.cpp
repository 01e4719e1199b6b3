#include <gtest/gtest.h>

#include "dsp_utils/SmoothedBufferValue.h"

TEST (DspUtilsSmoothedBufferValue, RendersALinearRampThenTheSteadyTarget)
{
    dsputils::SmoothedBufferValue<float> value;
    value.prepare (1000.0, 16, 0.008); // 8-sample ramps
    value.reset (1.0f);

    value.process (0.0f, 16);
    const auto* data = value.getSmoothedBuffer();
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

    value.process (1.0f, 8);
    EXPECT_NEAR (value.getSmoothedBuffer()[0], 0.5f + 0.05f, 1.0e-6f);
}
