// Counts heap allocations on the thread that runs the family processor's block path through
// the real amplifier, cabinet and drive. The shared counter replaces the allocator for this
// executable only.
#include <gtest/gtest.h>

#include "TonewickProcessor.h"
#include "common/AllocationCounter.h"
#include "common/ProcessorTestSupport.h"

#include <thread>

namespace
{
namespace Params = KorvaneDigital::Core::Params;

/** The plug-in's own processor: the family block path over the real amplifier, cabinet and drive. */
class FamilyProcessor : public TonewickProcessor
{
public:
    void set (const juce::ParameterID& id, float plainValue)
    {
        auto* parameter = parameters.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
};

using test_support::layoutOf;

/** Runs `blocks` blocks on a thread of its own (the audio thread) and returns its allocations. */
long allocationsWhileProcessing (FamilyProcessor& processor, juce::AudioBuffer<float>& buffer, int blocks,
                                 const std::function<void (int)>& beforeBlock)
{
    long counted = 0;
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        const test_support::AllocationCounter counter;
        for (int b = 0; b < blocks; ++b)
        {
            beforeBlock (b);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (b * buffer.getNumSamples() + i)));
            processor.processBlock (buffer, midi);
        }
        counted = counter.count();
    });
    audio.join();
    return counted;
}
} // namespace

TEST (BlockPathAllocation, NoAllocationOncePreparedInEveryConfigurationAndPowerState)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
        bool mono;
    };

    for (const auto& c : { Case { "mono", 1, 1, true }, Case { "stereo", 2, 2, false }, Case { "mono from stereo", 2, 2, true },
                           Case { "one input to two outputs", 1, 2, false } })
    {
        SCOPED_TRACE (c.name);
        FamilyProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));
        processor.setMonoOn (c.mono);
        processor.prepareToPlay (48000.0, 128); // host blocks of 256 run in two pieces

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi); // the graph settles its render buffers once

        // Gain changes, gate mode and threshold, a cabinet choice, a power fade out, fully off
        // and back on.
        const auto count = allocationsWhileProcessing (processor, buffer, 40, [&] (int b) {
            if (b == 2) processor.set (Params::INPUT_GAIN_ID, -6.0f);
            if (b == 4) processor.set (Params::GATE_MODE_ID, 1.0f);
            if (b == 5) processor.set (Params::GATE_THRESHOLD_ID, -40.0f);
            if (b == 6) processor.cabIrValue = 3;
            if (b == 10) processor.set (PLUGIN_BYPASS_INVERSE_ID, 0.0f);
            if (b == 30) processor.set (PLUGIN_BYPASS_INVERSE_ID, 1.0f);
        });

        EXPECT_EQ (count, 0);
    }
}
