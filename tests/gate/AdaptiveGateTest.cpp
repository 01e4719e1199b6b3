/*
 * Feeds steady levels through an adaptive gate and checks when it opens and closes, how far it
 * lowers the gain and how fast it gets there. GateRig owns the gate and repeats the block path: a
 * block is filled, both envelopes analyse it, then the linked or unlinked computation turns them
 * into gains, which run() collects. The gate keeps its state between runs, so tests chain them,
 * often a loud note followed by something quieter, and then read the last gains or the channel
 * flags.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/gate/AdaptiveGate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

const GateModeParameters soft { 20.0f, 1000.0f, 5.0f, 16.0f, 12.0f, -14.0f, 20.0f };
const GateModeParameters hard { 17.0f, 500.0f, 5.0f, 16.0f, 10.7f, -38.5f, 45.0f };

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
float gainToDb (float gain) { return 20.0f * std::log10 (gain); }

/** A gate set up the way the block path prepares it: attack 0.15 ms, threshold, mode, reset. */
struct GateRig
{
    explicit GateRig (const GateModeParameters& mode, float thresholdDb = -70.0f, int channels = 2)
    {
        gate.setAttackMs (0.15f);
        prepare (mode, thresholdDb, channels);
    }

    void prepare (const GateModeParameters& mode, float thresholdDb = -70.0f, int channels = 2)
    {
        // The mode is in place before reset(): SoftPlayingSitsAtTheFloorAfterEveryPreparation
        // expects the very first gain after this sequence to stand at that mode's floor.
        gate.prepare (rate, blockSize, channels);
        gate.setThresholdDb (thresholdDb);
        gate.setModeParameters (mode);
        gate.reset();
    }

    /** Runs `seconds` of a per-channel level (linear, held constant) through the gate and
        returns channel `channel`'s gain of every sample. */
    std::vector<float> run (double seconds, const std::function<float (int channel, int sample)>& level,
                            bool linked, int channel = 0)
    {
        std::vector<float> gains;
        const auto total = (int) (seconds * rate);
        const auto channels = gate.numChannels;
        juce::AudioBuffer<float> buffer (channels, blockSize);

        // The last block takes the remainder: 0.1 s is 4800 samples, nine blocks of 512 and one of
        // 192. `level` gets the sample index counted from the start of the run, not of the block.
        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, level (c, start + i));

            // The gain computation is given only counts, so both envelopes must have analysed this
            // block first; otherwise it would work from the previous block's levels.
            gate.fastEnvelope.analyzeBlock (buffer.getArrayOfReadPointers(), channels, n);
            gate.slowEnvelope.analyzeBlock (buffer.getArrayOfReadPointers(), channels, n);
            if (linked)
                gate.computeGainsLinkedStereo (channels, n);
            else
                gate.computeGainsUnlinkedStereo (channels, n);

            const auto& g = gate.gains[(size_t) channel];
            gains.insert (gains.end(), g.begin(), g.begin() + n);
        }
        return gains;
    }

    std::vector<float> runLevelDb (double seconds, float db, bool linked = true)
    {
        const auto level = db <= -200.0f ? 0.0f : dbToGain (db);
        return run (seconds, [level] (int, int) { return level; }, linked);
    }

    AdaptiveGate<float> gate;
};
} // namespace

TEST (AdaptiveGate, OpensSevenDecibelsAboveWhereItCloses)
{
    GateRig rig (soft, -70.0f, 1);
    // The set threshold is the closing one; opening lies 7 dB higher, -70 + 7 = -63 dB. In between
    // the gate keeps the state it had, so the steps below visit -65 dB once closed and once open.
    EXPECT_NEAR (gainToDb (rig.gate.openThreshold), -63.0f, 1.0e-4f);
    EXPECT_NEAR (gainToDb (rig.gate.closeThreshold), -70.0f, 1.0e-4f);

    struct Step
    {
        float levelDb;
        bool openAfter;
    };

    // Closed: -65 dB is not enough; -62 dB opens. Open: -68 dB keeps it open; -71 dB closes it.
    const Step steps[] = { { -65.0f, false }, { -62.0f, true }, { -68.0f, true }, { -65.0f, true }, { -71.0f, false }, { -64.0f, false } };
    for (const auto& step : steps)
    {
        rig.runLevelDb (0.3, step.levelDb);
        EXPECT_EQ ((bool) rig.gate.channelOpen[0], step.openAfter) << step.levelDb << " dB";
    }

    rig.gate.setThresholdDb (-200.0f);
    EXPECT_EQ (rig.gate.closeThreshold, 0.0f);
    EXPECT_EQ (rig.gate.openThreshold, dbToGain (-193.0f));
}

TEST (AdaptiveGate, HoldsTheGainForTheHoldTimeAfterClosing)
{
    GateRig rig (soft, -70.0f, 1);
    rig.runLevelDb (0.2, -30.0f);
    ASSERT_NEAR (rig.gate.channelGains[0], 1.0f, 1.0e-6f);

    // Silence: the fast envelope releases through -70 dB, the gate closes, and its gain stays put for exactly the hold time before falling.
    auto gains = rig.run (0.3, [] (int, int) { return 0.0f; }, true);

    const auto holdSamples = (int) (rate * 0.012);
    EXPECT_EQ (rig.gate.holdSamples, holdSamples);

    // The envelope's own hold follows peaks only; after a steady level it releases at once.
    int closingSample = -1;
    // Repeats the envelope's fall with the gate's own coefficient. The first value tested is the
    // level before the silence, hence the start at -1: closingSample ends as the index of the
    // first silent sample whose envelope is below the closing threshold.
    const auto releaseCoefficient = rig.gate.fastEnvelope.releaseCoefficient;
    for (float e = dbToGain (-30.0f); e >= rig.gate.closeThreshold; e += (0.0f - e) * releaseCoefficient)
        ++closingSample;

    int firstDrop = -1;
    for (int i = 1; i < (int) gains.size() && firstDrop < 0; ++i)
        if (gains[(size_t) i] < gains[(size_t) i - 1])
            firstDrop = i;

    // The closing sample is itself the first held one, so with 576 held samples the first lower
    // gain comes at closingSample + 576.
    EXPECT_EQ (firstDrop, closingSample + holdSamples);
}

TEST (AdaptiveGate, ClosedGateSettlesOnTheExpanderCurveNeverBelowTheFloor)
{
    struct Case
    {
        const char* name;
        GateModeParameters mode;
        float levelDb, expectedGainDb;
    };

    // Both variants get a -30 dB floor so that soft's -14 dB does not hide the result. At ratio
    // 20, 1 dB below, the curve gives (20 - 1) * -1 = -19 dB; at ratio 1 it would give 0 dB, yet
    // the floor is expected.
    auto ratioOne = soft;
    ratioOne.ratio = 1.0f;
    ratioOne.maxDepthDb = -30.0f;
    auto deepSoft = soft;
    deepSoft.maxDepthDb = -30.0f;

    const Case cases[] = {
        { "soft, 10 dB below: the floor, not the curve's -190 dB", soft, -80.0f, -14.0f },
        { "ratio 20, 1 dB below: on the curve", deepSoft, -71.0f, -19.0f },
        { "ratio 1: straight to the floor", ratioOne, -71.0f, -30.0f },
        { "hard, far below: the deeper floor", hard, -100.0f, -38.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GateRig rig (c.mode, -70.0f, 1);
        rig.runLevelDb (0.2, -30.0f);
        auto gains = rig.runLevelDb (8.0, c.levelDb);
        EXPECT_NEAR (gainToDb (gains.back()), c.expectedGainDb, 0.1f);
    }
}

TEST (AdaptiveGate, ModeSwitchWhileClosedFallsFastToADeeperFloorAndRisesToAShallowerOne)
{
    GateRig rig (soft, -70.0f, 1);
    rig.runLevelDb (0.2, -30.0f);
    auto gains = rig.runLevelDb (8.0, -110.0f);
    ASSERT_NEAR (gainToDb (gains.back()), -14.0f, 0.1f);

    // The level stays 40 dB below the closing threshold, so only the mode changes. 0.2 s is nearly
    // twelve time constants of 17 ms; on the way back, 5 ms is more than thirty of 0.15 ms.
    rig.gate.setModeParameters (hard);
    gains = rig.runLevelDb (0.2, -110.0f); // fastest release: 17 ms time constant
    EXPECT_NEAR (gainToDb (gains.back()), -38.5f, 0.2f);

    rig.gate.setModeParameters (soft);
    gains = rig.runLevelDb (0.005, -110.0f); // attack: 0.15 ms time constant
    EXPECT_NEAR (gainToDb (gains.back()), -14.0f, 0.1f);
}

TEST (AdaptiveGate, UnlinkedStereoGatesEachChannelOnItsOwnSignal)
{
    GateRig rig (hard, -70.0f, 2);
    const auto loud = dbToGain (-30.0f);
    auto level = [loud] (int channel, int) { return channel == 0 ? loud : 0.0f; };

    auto left = rig.run (0.1, level, false, 0);
    EXPECT_NEAR (left.back(), 1.0f, 1.0e-6f);
    EXPECT_TRUE (rig.gate.channelOpen[0]);
    EXPECT_FALSE (rig.gate.channelOpen[1]);
    // Index 100 lies inside the run's final block of 192 samples, so this gain comes from the end
    // of the run.
    EXPECT_NEAR (gainToDb (rig.gate.gains[1][100]), -38.5f, 0.01f);
    EXPECT_TRUE (rig.gate.isActive);

    // Linked, the loud channel opens both.
    rig.run (0.1, level, true, 0);
    EXPECT_NEAR (rig.gate.gains[1][100], 1.0f, 1.0e-6f);
}

TEST (AdaptiveGate, EqualReleaseDifferencesGiveAStepInsteadOfADivisionByZero)
{
    // Equal limits leave no range between them. With 0 dB, a steady level (ratio 1) lies right on
    // the step, where interpolating would divide 0 by 0; 10 dB is crossed by the note and the
    // drop.
    for (const float diffDb : { 0.0f, 10.0f })
    {
        SCOPED_TRACE (diffDb);
        auto mode = soft;
        mode.releaseMinDiffDb = diffDb;
        mode.releaseMaxDiffDb = diffDb;
        std::vector<float> gains;

        GateRig rig (mode, -70.0f, 1);

        // A steady level keeps both envelopes equal (their ratio exactly 1); a note and a drop
        // then sweep the ratio through the whole range.
        for (const auto& [seconds, levelDb] : { std::pair (0.5, -80.0f), std::pair (0.2, -30.0f), std::pair (8.0, -80.0f) })
        {
            gains = rig.runLevelDb (seconds, levelDb);
            for (auto g : gains)
                ASSERT_TRUE (std::isfinite (g)) << levelDb;
        }
        EXPECT_NEAR (gainToDb (gains.back()), -14.0f, 0.1f);
    }
}

TEST (AdaptiveGate, SoftPlayingSitsAtTheFloorAfterEveryPreparation)
{
    // Playing below the threshold right after (re)preparation: lowered to the mode's depth,
    // never muted, however often the host prepares.
    GateRig rig (soft, -70.0f, 2);
    for (int preparation = 1; preparation <= 3; ++preparation)
    {
        SCOPED_TRACE (preparation);
        if (preparation > 1)
            rig.prepare (soft);

        // 5 dB below the closing threshold the curve alone would give 19 * -5 = -95 dB, so the
        // floor decides, from the first sample on.
        auto gains = rig.runLevelDb (0.05, -75.0f);
        EXPECT_NEAR (gainToDb (gains.front()), -14.0f, 0.01f);
        EXPECT_NEAR (gainToDb (gains.back()), -14.0f, 0.01f);
        EXPECT_TRUE (rig.gate.isActive);

        rig.runLevelDb (0.2, -30.0f); // a note opens it before the next preparation
    }
}

TEST (AdaptiveGate, BlocksLongerThanPreparedAreCutAtThePreparedSize)
{
    GateRig rig (soft, -70.0f, 2);
    // The return value is the number of samples worked on: longer requests are cut to the prepared
    // 512, even when more channels are asked for than prepared, and no channels give 0.
    EXPECT_EQ (rig.gate.computeGainsUnlinkedStereo (2, blockSize * 4), blockSize);
    EXPECT_EQ (rig.gate.computeGainsLinkedStereo (8, blockSize * 4), blockSize);
    EXPECT_EQ (rig.gate.computeGainsLinkedStereo (0, 64), 0);
}
