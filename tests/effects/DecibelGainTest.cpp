/*
 * Checks the decibel-to-gain conversion at ordinary levels, at both limits and for non-finite
 * input.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <limits>

TEST (DecibelGain, LevelsSilenceAndCorruptValues)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case { float decibels, gain; };
    const Case cases[] {
        { 0.0f, 1.0f }, { -6.0f, 0.501187f }, { 20.0f, 10.0f }, { -99.9f, 1.0115e-5f },
        { -100.0f, 0.0f }, { -300.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { inf, 0.0f }, { -inf, 0.0f },
        { 100.0f, 1.0e5f }, { 1.0e30f, 1.0e5f },  // held at +100 dB
    };

    // The tolerance is relative, a ten-thousandth of the expected gain, so the cases that expect
    // 0.0f demand an exact zero.
    for (const auto& c : cases)
        EXPECT_NEAR (kx::decibelGain (c.decibels), c.gain, c.gain * 1.0e-4f) << c.decibels;
}
