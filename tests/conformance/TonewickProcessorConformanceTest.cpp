#include <gtest/gtest.h>

#include "TonewickProcessor.h"
#include "common/ProcessorTestSupport.h"

#include <cstring>

using namespace test_support;

namespace
{
/** Plays length samples through the processor in blocks of blockSize: the plucked note from its
    start on every input, or silence; returns the whole output. */
juce::AudioBuffer<float> render (TonewickProcessor& processor, double rate, int length, int blockSize, bool withNote = true)
{
    if (! withNote)
        return test_support::render (processor, { std::vector<float> ((size_t) length) }, blockSize);

    return test_support::render (processor, onEveryInput (processor, pluckedNote (rate, length)), blockSize);
}

juce::AudioProcessor* moduleNamed (TonewickProcessor& processor, const juce::String& name)
{
    for (auto* node : processor.getGraph().graph.getNodes())
        if (node->getProcessor()->getName() == name)
            return node->getProcessor();
    return nullptr;
}

/** Whether a module's block function changes a steady sine: a module that skips its work leaves
    every sample as it was. */
bool changesASignal (juce::AudioProcessor& module, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, 0.2f * std::sin (0.05f * (float) i));

    juce::AudioBuffer<float> before (buffer);
    juce::MidiBuffer midi;
    module.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        if (std::memcmp (before.getReadPointer (channel), buffer.getReadPointer (channel), sizeof (float) * (size_t) blockSize) != 0)
            return true;
    return false;
}
} // namespace

TEST (TonewickProcessorConformance, HeavyModulesSkipTheirModelsOnceTheSkipVerdictHolds)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    TonewickProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    ASSERT_NE (processor.ampProcessor, nullptr);
    ASSERT_NE (processor.pedalParameter, nullptr);
    processor.pedalParameter->setValueNotifyingHost (1.0f);
    auto* pedal = moduleNamed (processor, "OdPedal");
    ASSERT_NE (pedal, nullptr);

    // Half a second of a note, then silence.
    render (processor, rate, (int) (rate * 0.5), blockSize);
    EXPECT_FALSE (processor.skipGate.skipFlag);

    render (processor, rate, (int) (rate * 2.0), blockSize, false);
    EXPECT_FALSE (processor.skipGate.skipFlag) << "the verdict waits for the gate's hold";
    EXPECT_TRUE (changesASignal (*processor.ampProcessor, blockSize)) << "the amplifier's model still runs";
    EXPECT_TRUE (changesASignal (*pedal, blockSize)) << "the pedal's model still runs";

    // Long after the hold (the envelope's 10 s and the gate's 14 s), the verdict holds: the heavy
    // modules leave their input untouched and their models no longer run; the Vorlex drive's
    // resting offset (about -84 dBFS) is gone with them.
    const auto silence = render (processor, rate, (int) (rate * 26.0), blockSize, false);
    EXPECT_TRUE (processor.skipGate.skipFlag);
    EXPECT_TRUE (processor.skipGateClosedFlag.load());
    EXPECT_FALSE (changesASignal (*processor.ampProcessor, blockSize));
    EXPECT_FALSE (changesASignal (*pedal, blockSize));
    EXPECT_LT (peakOf (silence, silence.getNumChannels(), silence.getNumSamples() - (int) rate, (int) rate), 1.0e-6f);

    // A note brings them back in its first block.
    render (processor, rate, blockSize, blockSize);
    EXPECT_FALSE (processor.skipGate.skipFlag);
    EXPECT_TRUE (changesASignal (*processor.ampProcessor, blockSize));
    EXPECT_TRUE (changesASignal (*pedal, blockSize));
}

TEST (TonewickProcessorConformance, BypassingAnyModuleKeepsTheOutputFiniteAndBounded)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    juce::StringArray bypassable;
    {
        TonewickProcessor processor;
        for (auto* node : processor.getGraph().graph.getNodes())
            if (node->getProcessor()->getBypassParameter() != nullptr)
                bypassable.add (node->getProcessor()->getName());
    }
    ASSERT_TRUE (bypassable.contains ("Panner"));

    // Mono guitar into a stereo output, as the plug-in starts: every module of the chain plays.
    for (const auto& name : bypassable)
    {
        SCOPED_TRACE (name);
        TonewickProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        moduleNamed (processor, name)->getBypassParameter()->setValueNotifyingHost (1.0f);

        const auto length = (int) (rate * 2.0);
        const auto output = render (processor, rate, length, blockSize);
        EXPECT_EQ (countBadSamples (output, output.getNumChannels(), length), 0);
        EXPECT_LT (peakOf (output, output.getNumChannels(), 0, length), 1.0f);
        EXPECT_GT (output.getRMSLevel (0, 0, length), 0.001f);
    }
}

TEST (TonewickProcessorConformance, PreparingAgainWithoutReleasingSoundsAsAFreshInstance)
{
    TonewickProcessor reused;
    reused.prepareToPlay (44100.0, 512);
    render (reused, 44100.0, 22050, 512);

    // A host that changes rate or block size calls prepareToPlay again and nothing else.
    const std::pair<double, int> settings[] = { { 96000.0, 128 }, { 48000.0, 1024 }, { 44100.0, 64 } };
    for (const auto& [rate, blockSize] : settings)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
        reused.prepareToPlay (rate, blockSize);

        TonewickProcessor fresh;
        fresh.prepareToPlay (rate, blockSize);
        EXPECT_EQ (reused.getLatencySamples(), fresh.getLatencySamples());

        const auto length = (int) (rate * 0.3);
        const auto fromReused = render (reused, rate, length, blockSize);
        const auto fromFresh = render (fresh, rate, length, blockSize);
        ASSERT_EQ (countBadSamples (fromReused, fromReused.getNumChannels(), length), 0);
        ASSERT_GT (fromFresh.getRMSLevel (0, 0, length), 0.005f);

        float largestDifference = 0.0f;
        for (int channel = 0; channel < fromFresh.getNumChannels(); ++channel)
            for (int i = 0; i < length; ++i)
                largestDifference = juce::jmax (largestDifference,
                                                std::abs (fromReused.getSample (channel, i) - fromFresh.getSample (channel, i)));
        EXPECT_LT (largestDifference, 1.0e-4f);
    }
}
