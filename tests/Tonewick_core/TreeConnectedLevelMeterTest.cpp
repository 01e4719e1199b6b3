/*
 * Drives a two-channel level meter by hand and reads back what it publishes in a ValueTree. Blocks
 * of constant level go to the meter's analyzer, hasNewData is raised as the signal that there is
 * something to read, and each direct call of timerCallback stands for one tick, so no test waits
 * for a real timer. The tree is the only output looked at for the readings, while the analyzer's
 * own peak store is checked separately.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/meters/TreeConnectedLevelMeterProcessor.h"

namespace
{
struct MeterFixture : ::testing::Test
{
    MeterFixture()
    {
        meter.prepare ({ 48000.0, 512, 2 });
        meter.bindToTree (tree, "peakL", "peakR");
    }

    // A constant fill makes the expected peak simply the absolute value fed. The analyzer is
    // called directly, so the flag has to be raised here as well.
    void feed (float left, float right, int numSamples = 480)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), left, numSamples);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), right, numSamples);
        meter.analyzer.process (juce::dsp::AudioBlock<const float> (block));
        meter.hasNewData = true;
    }

    juce::ValueTree tree { "GuiState" };
    kx::TreeConnectedLevelMeterProcessor<2> meter { false, 60.0f };
};
} // namespace

TEST_F (MeterFixture, PropertiesAppearAtTheFirstTickEvenWhenSilent)
{
    EXPECT_FALSE (tree.hasProperty ("peakL"));
    meter.timerCallback();
    ASSERT_TRUE (tree.hasProperty ("peakL"));
    ASSERT_TRUE (tree.hasProperty ("peakR"));
    EXPECT_TRUE (tree["peakL"].isDouble());
    EXPECT_DOUBLE_EQ ((double) tree["peakL"], 0.0);
}

TEST_F (MeterFixture, PublishedPeakDecaysWithoutNewData)
{
    // The coefficient is exp (-16 / 200) = exp (-0.08), about 0.923 per tick.
    EXPECT_NEAR (meter.decayCoefficient, 0.923, 0.001); // 16 ms period, 200 ms decay

    // Written straight into the tree with no block fed: the decay works on the published value, so
    // 1.0 becomes 0.923 at the next tick.
    tree.setProperty ("peakL", 1.0, nullptr);
    meter.timerCallback();
    EXPECT_NEAR ((double) tree["peakL"], 0.923, 0.001);

    // Counting starts at 1 because one tick has already run; ten ticks give exp (-0.8), about
    // 0.45.
    for (int tick = 1; tick < 10; ++tick)
        meter.timerCallback();
    EXPECT_NEAR ((double) tree["peakL"], 0.45, 0.01);

    meter.setDecayTime (0.0f); // holds
    meter.timerCallback();
    EXPECT_NEAR ((double) tree["peakL"], 0.45, 0.01);
}

TEST_F (MeterFixture, NewBlocksRaiseTheReadingAndQuieterOnesDoNotCutTheDecay)
{
    feed (0.8f, -0.25f);
    meter.timerCallback();
    EXPECT_NEAR ((double) tree["peakL"], 0.8, 0.01);
    EXPECT_NEAR ((double) tree["peakR"], 0.25, 0.01);
    EXPECT_FALSE (meter.hasNewData.load());

    feed (0.0f, 0.0f, 4800); // lets the envelope settle
    meter.hasNewData = false;
    feed (0.1f, 0.1f);
    meter.timerCallback();
    // 0.1 lies below both decayed readings, 0.8 * 0.923 = 0.74 and 0.25 * 0.923 = 0.23, so the
    // decay wins on either side.
    EXPECT_NEAR ((double) tree["peakL"], 0.8 * meter.decayCoefficient, 0.01);
    EXPECT_NEAR ((double) tree["peakR"], 0.25 * meter.decayCoefficient, 0.01);

    // The sample peaks accumulate until the owner clears them.
    EXPECT_FLOAT_EQ (meter.analyzer.samplePeaks[0].load(), 0.8f);
    EXPECT_FLOAT_EQ (meter.analyzer.samplePeaks[1].load(), 0.25f);
}

TEST (TreeConnectedLevelMeter, LinkedMeterPublishesTheLouderChannelFirst)
{
    juce::ValueTree tree ("GuiState");
    kx::TreeConnectedLevelMeterProcessor<2> meter (true, 60.0f);
    meter.prepare ({ 48000.0, 512, 2 });
    meter.bindToTree (tree, "postGatePeakL", "postGatePeakR");

    juce::AudioBuffer<float> block (2, 480);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.2f, 480);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.6f, 480);
    meter.analyzer.process (juce::dsp::AudioBlock<const float> (block));
    meter.hasNewData = true;
    meter.timerCallback();

    // Linking gives both properties the larger of 0.2 and 0.6.
    EXPECT_NEAR ((double) tree["postGatePeakL"], 0.6, 0.01);
    EXPECT_NEAR ((double) tree["postGatePeakR"], 0.6, 0.01);
}

TEST (TreeConnectedLevelMeter, AnalyzerIgnoresChannelsItWasNotBuiltFor)
{
    kx::SimpleLevelAnalyzer2 analyzer (2);
    analyzer.prepare ({ 44100.0, 64, 2 });
    juce::AudioBuffer<float> wide (4, 64);
    wide.clear();
    // The only non-zero sample sits in channel 3, so a reading other than zero could only come
    // from a channel beyond the two.
    wide.setSample (3, 10, 1.0f);
    analyzer.process (juce::dsp::AudioBlock<const float> (wide));
    EXPECT_FLOAT_EQ (analyzer.samplePeaks[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (analyzer.samplePeaks[1].load(), 0.0f);
}
