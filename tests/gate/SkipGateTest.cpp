#include <gtest/gtest.h>

#include "Tonewick_core/gate/SkipGate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 4800; // 0.1 s

struct SkipRig
{
    SkipRig()
    {
        gate.prepare (rate, blockSize, 2);
        // The processor's family values and the product's retuning.
        gate.threshold = 1.0e-6f;
        gate.useLinkedEnvelope = true;
        gate.envelope.holdMs = 10000.0f;
        gate.envelope.holdSamples = (int) (10.0 * rate);
        gate.setReleaseMs (3000.0f);
        gate.holdMs = 14000.0f;
        gate.holdSamples = (int) (14.000001 * rate);
        gate.reset();
        buffer.clear();
    }

    bool block (float leftValueAtStart = 0.0f, float rightValueAtStart = 0.0f)
    {
        buffer.clear();
        buffer.setSample (0, 0, leftValueAtStart);
        buffer.setSample (1, 0, rightValueAtStart);
        return gate.analyzeBlock (buffer.getArrayOfReadPointers(), 2, blockSize);
    }

    SkipGate<float> gate;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};
} // namespace

TEST (SkipGate, SkipsFromTheStartAndWakesOnASingleSampleInEitherChannel)
{
    SkipRig rig;
    EXPECT_TRUE (rig.block());
    EXPECT_FALSE (rig.gate.gainIsMoving && rig.gate.gain > 0.0f);

    EXPECT_FALSE (rig.block (0.0f, 2.0e-6f)) << "sound in the right channel counts (linked envelope)";
    EXPECT_TRUE (rig.gate.openedInBlock);
    EXPECT_EQ (rig.gate.gain, 1.0f);
    EXPECT_EQ (rig.gate.gainBuffer[0], 1.0f);
    EXPECT_TRUE (rig.gate.gainIsMoving) << "the gain rose from 0 in this block";

    SkipRig quiet;
    EXPECT_TRUE (quiet.block (5.0e-7f)) << "below the threshold is silence";
}

TEST (SkipGate, VerdictReturnsAboutTwentyFourSecondsAfterTheLastSound)
{
    // The envelope holds the last peak for 10 s, then the 14 s hold count runs out; by then the
    // gain (-40 dB per 3 s) is far below -80 dB.
    SkipRig rig;
    ASSERT_FALSE (rig.block (0.5f));

    int silentBlocks = 0;
    while (! rig.block() && silentBlocks < 300)
        ++silentBlocks;

    // The verdict comes at the end of the block after the silent ones.
    const auto secondsToSkip = (silentBlocks + 2) * blockSize / rate;
    EXPECT_GT (secondsToSkip, 24.0);
    EXPECT_LE (secondsToSkip, 24.1 + 1.0e-9);
    EXPECT_LE (rig.gate.gain, 1.0e-4f);
    EXPECT_FALSE (rig.gate.openedInBlock);
}

TEST (SkipGate, GainFallsFromTheFirstSilentSampleWhileTheHoldOnlyDelaysTheVerdict)
{
    SkipGate<float> gate;
    gate.prepare (rate, 480, 1);
    gate.threshold = 1.0e-6f;
    gate.setReleaseMs (10.0f);
    gate.setHoldMs (200.0f);
    gate.reset();

    std::vector<float> block (480, 0.0f);
    block[0] = 1.0f;
    const float* channels[] = { block.data() };
    EXPECT_FALSE (gate.analyzeBlock (channels, 1, 480));

    // The envelope (2 ms hold, 2 ms release to zero) needs a few ms to fall below the threshold;
    // from that sample on the gain falls by 40 dB every 10 ms.
    int firstFall = 0;
    while (gate.gainBuffer[(size_t) firstFall] == 1.0f)
        ++firstFall;
    ASSERT_GT (firstFall, 0);
    EXPECT_LE (gate.envelope.linkedEnvelope[(size_t) firstFall], gate.threshold);
    EXPECT_GT (gate.envelope.linkedEnvelope[(size_t) firstFall - 1], gate.threshold);
    EXPECT_NEAR (gate.gainBuffer[(size_t) firstFall + 47], std::pow (gate.releaseCoefficient, 48.0f), 1.0e-5f);
    EXPECT_TRUE (gate.gainIsMoving);

    block[0] = 0.0f;
    int blocks = 1;
    while (! gate.analyzeBlock (channels, 1, 480))
        ++blocks;
    // The hold count (200 ms) starts at the last sample above the threshold.
    EXPECT_EQ (blocks, (firstFall - 1 + 9600) / 480) << "0.2 s of hold at 10 ms per block";
}

TEST (SkipGate, BlocksLongerThanPreparedAreCutAtThePreparedSize)
{
    SkipGate<float> gate;
    gate.prepare (rate, 64, 2);
    std::vector<float> left (1000, 0.1f), right (1000, 0.1f);
    const float* channels[] = { left.data(), right.data() };

    EXPECT_FALSE (gate.analyzeBlock (channels, 2, 1000));
    EXPECT_EQ (gate.gainBuffer.size(), 64u);
    EXPECT_TRUE (gate.analyzeBlock (channels, 2, 0) == false) << "an empty block keeps the state";
}
