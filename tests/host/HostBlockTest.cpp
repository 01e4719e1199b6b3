#include <gtest/gtest.h>

#include "common/BundleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// What a host's blocks and bypass switch do to the bundle, as JUCE's VST3 hosting drives it.

using namespace test_support;

namespace
{
constexpr double rate = 48000.0;

/** A fresh instance of the bundle, offline (the graph is in place from the first block, so two
    instances play alike), prepared for `preparedBlockSize`. */
std::unique_ptr<juce::AudioPluginInstance> preparedBundle (int preparedBlockSize)
{
    auto plugin = loadBundle (rate, preparedBlockSize);

    if (plugin != nullptr)
    {
        plugin->setNonRealtime (true);
        plugin->prepareToPlay (rate, preparedBlockSize);
    }

    return plugin;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return largest;
}

/** The plucked note twice over, so both halves of a long host block carry sound; each input a
    different take of it, so channels that overran into each other would show. */
std::vector<std::vector<float>> twoNotes (const juce::AudioProcessor& plugin, int numSamples)
{
    std::vector<std::vector<float>> inputs ((size_t) plugin.getTotalNumInputChannels(), std::vector<float> ((size_t) numSamples));

    for (size_t c = 0; c < inputs.size(); ++c)
        for (int i = 0; i < numSamples; ++i)
            inputs[c][(size_t) i] = pluckedNoteSample ((i + 37 * (int) c) % juce::jmax (1, numSamples / 2), rate) / (1.0f + (float) c);

    return inputs;
}
} // namespace

//==============================================================================
// JUCE sizes the wrapper's and the processor's buffers for the prepared block, and hosts may still
// deliver more (JUCE's documentation says to expect it). Such a block must play as the same audio
// in prepared-size blocks: before, it ran past the wrapper's buffers (a crash, or a heap broken
// until the host unloaded the plug-in).
struct LongBlockCase
{
    int prepared, delivered, length;
};

class HostBlockLongerThanPrepared : public ::testing::TestWithParam<LongBlockCase> {};

TEST_P (HostBlockLongerThanPrepared, PlaysAsTheSameAudioInPreparedSizeBlocks)
{
    const auto [prepared, delivered, length] = GetParam();
    const auto reference = preparedBundle (prepared);
    const auto overrun = preparedBundle (prepared);
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (overrun, nullptr);
    const auto signal = twoNotes (*reference, length);

    const auto expected = render (*reference, signal, prepared);
    const auto output = render (*overrun, signal, delivered);

    ASSERT_EQ (countBadSamples (output, output.getNumChannels(), length), 0);
    EXPECT_GT (expected.getRMSLevel (0, 0, length), 0.005f);
    const auto difference = largestDifference (output, expected);
    std::printf ("prepared %d, delivered %d: largest difference %g\n", prepared, delivered, (double) difference);
    EXPECT_LT (difference, 1.0e-4f);

    // The instance goes on playing in its own block size afterwards.
    const auto again = render (*overrun, signal, prepared);
    EXPECT_EQ (countBadSamples (again, again.getNumChannels(), length), 0);
}

INSTANTIATE_TEST_SUITE_P (Sizes, HostBlockLongerThanPrepared,
                          ::testing::Values (LongBlockCase { 512, 1024, 4096 }, LongBlockCase { 64, 4096, 8192 },
                                             LongBlockCase { 128, 129, 129 * 32 }, LongBlockCase { 1, 8192, 8192 }),
                          [] (const auto& info) {
                              return "prepared" + std::to_string (info.param.prepared) + "delivered" + std::to_string (info.param.delivered);
                          });

//==============================================================================
// The host's bypass switches between blocks. Like the power switch it fades (15 ms) to the input
// delayed by the reported latency and back, so a steady tone never steps; before, the output
// jumped in one sample (-17.5 dBFS on a guitar clip).
TEST (HostBypass, FadesBothWaysLikePowerAndSettlesOnTheInputDelayedByTheLatency)
{
    constexpr int blockSize = 256;
    const auto plugin = preparedBundle (blockSize);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // The plug-in announces its latency after preparing; the host hears of it on its message thread.
    for (int attempt = 0; attempt < 500 && plugin->getLatencySamples() == 0; ++attempt)
        pumpMessages (10);
    const auto latency = plugin->getLatencySamples();
    EXPECT_GT (latency, 0);

    // A steady low tone at a guitar's level, with the bypass switched at a few places in the
    // cycle, each held long enough for the fade to end.
    constexpr int blocksPerState = 40;
    const std::vector<int> switches { 40, 80, 121, 163, 200, 243 };
    const auto numBlocks = switches.back() + blocksPerState;
    const auto tone = [] (int i) { return 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate); };

    juce::AudioBuffer<float> block (numBufferChannels (*plugin), blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;
    std::vector<bool> bypassedAt;
    bool bypassed = false;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (std::find (switches.begin(), switches.end(), b) != switches.end())
        {
            bypassed = ! bypassed;
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        }

        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, c < plugin->getTotalNumInputChannels() ? tone (b * blockSize + i) : 0.0f);

        plugin->processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            output.push_back (block.getSample (0, i));
            bypassedAt.push_back (bypassed);
        }
    }

    // The largest step of each steady state, well away from any switch, bounds every step.
    const auto fadeSamples = (int) (0.015 * rate);
    const auto nearSwitch = [&] (int n) {
        for (const auto s : switches)
            if (n >= s * blockSize - 1 && n < s * blockSize + fadeSamples + 2 * blockSize)
                return true;
        return false;
    };

    float steadyStep = 0.0f, largestStepNearSwitch = 0.0f;

    for (int n = 8 * blockSize; n < (int) output.size(); ++n)
    {
        auto& largest = nearSwitch (n) ? largestStepNearSwitch : steadyStep;
        largest = juce::jmax (largest, std::abs (output[(size_t) n] - output[(size_t) n - 1]));
    }

    std::printf ("largest step: %.4f steady, %.4f where the bypass switches\n", steadyStep, largestStepNearSwitch);
    ASSERT_GT (steadyStep, 0.0f);
    EXPECT_LT (largestStepNearSwitch, steadyStep * 1.1f + 0.002f) << "steady states step at most " << steadyStep;

    // Once faded, bypassed is the input as it arrived, delayed by the latency the host aligns with.
    int bypassedSamplesChecked = 0;

    for (size_t k = 0; k < switches.size(); k += 2)
    {
        const auto settled = switches[k] * blockSize + fadeSamples + blockSize;
        const auto end = (k + 1 < switches.size() ? switches[k + 1] : numBlocks) * blockSize;

        for (int n = settled; n < end; ++n, ++bypassedSamplesChecked)
        {
            ASSERT_TRUE (bypassedAt[(size_t) n]);
            ASSERT_NEAR (output[(size_t) n], tone (n - latency), 1.0e-6f) << "sample " << n;
        }
    }

    EXPECT_GT (bypassedSamplesChecked, 0);
}
