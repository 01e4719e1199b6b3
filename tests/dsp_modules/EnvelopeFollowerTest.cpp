#include <gtest/gtest.h>

#include "KX_dsp_modules/envelope/EnvelopeFollower.h"

#include <algorithm>

namespace
{
EnvelopeFollower<float> makeFollower (float attackMs, float holdMs, float releaseMs, bool decayToZero,
                                      int blockSize = 64, int channels = 1)
{
    EnvelopeFollower<float> follower;
    follower.attackMs = attackMs;
    follower.holdMs = holdMs;
    follower.releaseMs = releaseMs;
    follower.decayToZero = decayToZero ? 1 : 0;
    follower.prepare (1000.0, blockSize, channels);
    return follower;
}

std::vector<float> analyse (EnvelopeFollower<float>& follower, std::vector<float> input)
{
    const float* channels[] = { input.data() };
    follower.analyzeBlock (channels, 1, (int) input.size());
    return { follower.channelEnvelopes[0].begin(), follower.channelEnvelopes[0].begin() + (long) input.size() };
}
} // namespace

TEST (EnvelopeFollower, CoefficientsReachNinetyNinePercentInTheGivenTime)
{
    auto follower = makeFollower (10.0f, 3.0f, 20.0f, false);
    EXPECT_EQ (follower.holdSamples, 3);

    // A step reaches 99 % after attackMs (10 samples at 1 kHz).
    auto envelope = analyse (follower, std::vector<float> (12, 1.0f));
    EXPECT_NEAR (envelope[9], 0.99f, 0.002f);
    EXPECT_LT (envelope[8], 0.99f);
}

TEST (EnvelopeFollower, TinyAttackJumpsToEveryPeak)
{
    auto follower = makeFollower (0.005f, 0.0f, 50.0f, false);
    EXPECT_EQ (follower.attackCoefficient, 1.0f);
    auto envelope = analyse (follower, { 0.2f, -0.7f, 0.1f, 0.9f });
    EXPECT_EQ (envelope[0], 0.2f);
    EXPECT_EQ (envelope[1], 0.7f);
    EXPECT_EQ (envelope[3], 0.9f);
}

TEST (EnvelopeFollower, HoldsForExactlyHoldSamplesAcrossBlocksThenReleases)
{
    auto follower = makeFollower (0.0f, 5.0f, 10.0f, false);
    auto first = analyse (follower, { 1.0f, 0.0f, 0.0f });
    auto second = analyse (follower, { 0.0f, 0.0f, 0.0f, 0.0f });

    for (auto e : { first[1], first[2], second[0], second[1], second[2] })
        EXPECT_EQ (e, 1.0f);
    EXPECT_LT (second[3], 1.0f);
}

TEST (EnvelopeFollower, ReleaseSettlesAtTheInputOrDecaysToZero)
{
    for (const bool decay : { false, true })
    {
        SCOPED_TRACE (decay);
        auto follower = makeFollower (0.0f, 0.0f, 50.0f, decay);
        std::vector<float> input (64, 0.25f);
        input[0] = 1.0f;
        auto envelope = analyse (follower, input);

        // With decayToZero the envelope itself falls geometrically, through the input level
        // (where the attack catches it); without, only its distance to the input does.
        const auto floor = decay ? 0.0f : 0.25f;
        const auto ratio = (envelope[2] - floor) / (envelope[1] - floor);
        EXPECT_NEAR ((envelope[9] - floor) / (envelope[8] - floor), ratio, 1.0e-4f);

        const auto lowest = *std::min_element (envelope.begin(), envelope.end());
        if (decay)
            EXPECT_LT (lowest, 0.25f);
        else
            EXPECT_NEAR (envelope[63], 0.25f, 0.005f);
        if (! decay)
            EXPECT_GE (lowest, 0.25f);
    }
}

TEST (EnvelopeFollower, LinkedEnvelopeIsTheLoudestChannel)
{
    auto follower = makeFollower (0.0f, 0.0f, 5.0f, false, 16, 2);
    std::vector<float> loud (16), silent (16, 0.0f);
    for (int i = 0; i < 16; ++i)
        loud[(size_t) i] = 0.5f * (float) std::sin (i * 0.9);

    const float* channels[] = { silent.data(), loud.data() };
    EXPECT_EQ (follower.analyzeBlock (channels, 2, 16), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (follower.linkedEnvelope[(size_t) i], follower.channelEnvelopes[1][(size_t) i]);
}

TEST (EnvelopeFollower, BlockLongerThanPreparedIsCutAtThePreparedSize)
{
    auto follower = makeFollower (0.0f, 0.0f, 5.0f, false, 8, 1);
    std::vector<float> input (100, 0.5f);
    const float* channels[] = { input.data() };
    EXPECT_EQ (follower.analyzeBlock (channels, 3, 100), 8);
    EXPECT_EQ (follower.channelEnvelopes[0].size(), 8u);
    EXPECT_EQ (follower.analyzeBlock (channels, 1, 0), 0);
}
