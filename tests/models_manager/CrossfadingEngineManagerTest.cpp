/*
 * Drives the crossfade between named engines block by block and checks the gain ramp, the ids and
 * the returned engine pointers. A request goes to processCrossfadeTo, which fills fadeGainBuffer
 * for the block; justFinishedCrossfading follows it and reports whether the fade is over and which
 * engine stopped. The tests cover a full fade, a reversal halfway and a request for a third engine
 * during a fade.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/models/CrossfadingEngineManager.h"

namespace
{
struct Engine
{
    int index = 0;
};

using Manager = KorvaneDigital::CrossfadingEngineManager<Engine>;

const juce::Identifier idA { "a" }, idB { "b" }, idC { "c" };

struct CrossfadingEngineManagerTest : ::testing::Test
{
    void SetUp() override
    {
        manager.engines[idA] = { 1 };
        manager.engines[idB] = { 2 };
        manager.engines[idC] = { 3 };
        manager.prepare ({ 96000.0, 512, 2 });
        // Each test starts with engine a playing and no fade running.
        manager.setAtRest (idA);
    }

    /** Runs blocks requesting `id` until the fade ends; returns the samples it took. */
    int runUntilRest (const juce::Identifier& id, int blockSize, int maxBlocks = 100)
    {
        // Counts whole blocks, so the result can exceed the ramp steps actually left, and it is 0
        // when no fade is running. maxBlocks keeps a fade that never ends from hanging the test.
        int samples = 0;
        for (int block = 0; block < maxBlocks && manager.isCrossfading; ++block)
        {
            manager.processCrossfadeTo (id, blockSize);
            samples += blockSize;
            manager.justFinishedCrossfading();
        }
        return samples;
    }

    Manager manager;
};
} // namespace

TEST_F (CrossfadingEngineManagerTest, RampIs480StepsAt96kHz)
{
    // 480 steps at 96 kHz, one per sample, make a fade of 5 ms.
    EXPECT_EQ (manager.getRampLengthInSteps(), 480);
}

TEST_F (CrossfadingEngineManagerTest, RequestForPlayingOrUnknownEngineStartsNothing)
{
    for (const auto& id : { idA, juce::Identifier ("unknown") })
    {
        const auto [engine, started] = manager.processCrossfadeTo (id, 64);
        EXPECT_EQ (engine, nullptr);
        EXPECT_FALSE (started);
        EXPECT_FALSE (manager.isCrossfading);
        EXPECT_EQ (manager.currentId, idA);
    }
}

TEST_F (CrossfadingEngineManagerTest, FadeRunsOneStepPerSampleAcrossBlocksThenSwapsRoles)
{
    const auto [engine, started] = manager.processCrossfadeTo (idB, 128);
    ASSERT_TRUE (started);
    EXPECT_EQ (engine, &manager.engines[idB]);
    EXPECT_EQ (manager.targetId, idB);

    // Copied out because the next block overwrites the buffer.
    std::vector<float> positions (manager.fadeGainBuffer.begin(), manager.fadeGainBuffer.begin() + 128);
    EXPECT_FALSE (manager.justFinishedCrossfading().second);

    while (manager.isCrossfading)
    {
        const auto next = manager.processCrossfadeTo (idB, 128);
        EXPECT_FALSE (next.second) << "a running fade is not started again";
        positions.insert (positions.end(), manager.fadeGainBuffer.begin(), manager.fadeGainBuffer.begin() + 128);
        if (manager.justFinishedCrossfading().second)
            break;
    }

    // The ramp of 480 needs four blocks of 128, which is 512 samples. The first sample is already
    // at 1/480, sample 479 reaches 1, and the remaining 32 hold it.
    ASSERT_EQ (positions.size(), 512u);
    for (int i = 0; i < 480; ++i)
        EXPECT_NEAR (positions[(size_t) i], (float) (i + 1) / 480.0f, 1.0e-5f) << i;
    EXPECT_EQ (positions[479], 1.0f);
    for (size_t i = 480; i < positions.size(); ++i)
        EXPECT_EQ (positions[i], 1.0f);

    EXPECT_EQ (manager.currentId, idB);
    EXPECT_TRUE (manager.targetId.isNull());
    EXPECT_FALSE (manager.isCrossfading);
    EXPECT_EQ (manager.getFadePosition(), 0.0f);
}

TEST_F (CrossfadingEngineManagerTest, BlockLongerThanTheRampStartsAndEndsTheFade)
{
    // 512 samples exceed the 480 steps, so one call both starts and completes the ramp. The
    // pointer then returned is the engine that faded out.
    ASSERT_TRUE (manager.processCrossfadeTo (idB, 512).second);
    const auto [stopped, finished] = manager.justFinishedCrossfading();
    EXPECT_TRUE (finished);
    EXPECT_EQ (stopped, &manager.engines[idA]);
    EXPECT_EQ (manager.currentId, idB);
}

TEST_F (CrossfadingEngineManagerTest, FlipBackWithinTheFadeReversesItAndEnds)
{
    manager.processCrossfadeTo (idB, 32);
    manager.processCrossfadeTo (idB, 32);
    const auto reached = manager.fadeGainBuffer[31];
    EXPECT_NEAR (reached, 64.0f / 480.0f, 1.0e-5f);

    // The setting flips back: the fade must turn round, not freeze at the last block's ramp.
    manager.processCrossfadeTo (idA, 32);
    EXPECT_LT (manager.fadeGainBuffer[0], reached);
    EXPECT_LT (manager.fadeGainBuffer[31], manager.fadeGainBuffer[0]);

    // The first 32 are the reversed block processed above. The way out took 64 steps, so 64
    // samples lead back, and the limit of 96 leaves one spare block.
    const auto samples = 32 + runUntilRest (idA, 32);
    EXPECT_FALSE (manager.isCrossfading);
    EXPECT_EQ (manager.currentId, idA);
    EXPECT_TRUE (manager.targetId.isNull());
    EXPECT_LE (samples, 96) << "going back takes as long as the way there";

    // A later request fades afresh from the start.
    EXPECT_TRUE (manager.processCrossfadeTo (idB, 32).second);
    // A start at 1/480 shows that no position is left over from the reversed fade.
    EXPECT_NEAR (manager.fadeGainBuffer[0], 1.0f / 480.0f, 1.0e-6f);
}

TEST_F (CrossfadingEngineManagerTest, FlipBackAndForthKeepsMovingAndArrives)
{
    // Up 64 steps, back 32, then up again: the last request must raise the gain once more instead
    // of continuing downwards.
    manager.processCrossfadeTo (idB, 64);
    manager.processCrossfadeTo (idA, 32);
    manager.processCrossfadeTo (idB, 32);
    EXPECT_GT (manager.fadeGainBuffer[31], manager.fadeGainBuffer[0]);
    runUntilRest (idB, 32);
    EXPECT_EQ (manager.currentId, idB);
}

TEST_F (CrossfadingEngineManagerTest, ThirdEngineWaitsForTheRunningFade)
{
    manager.processCrossfadeTo (idB, 64);
    // A request for c neither redirects nor restarts the fade from a to b. The block still
    // advances it, which is why asking for c repeatedly brings b to rest, and the request after
    // that starts the fade to c.
    const auto [engine, started] = manager.processCrossfadeTo (idC, 64);
    EXPECT_FALSE (started);
    EXPECT_EQ (manager.targetId, idB);
    runUntilRest (idC, 64);
    EXPECT_EQ (manager.currentId, idB);
    EXPECT_TRUE (manager.processCrossfadeTo (idC, 64).second);
}
