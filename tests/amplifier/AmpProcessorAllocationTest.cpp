// Counts heap allocations made while the prepared amplifier processes blocks, with the knob
// moving and the playing model switching under it. The allocator entry points are replaced
// for this executable only.
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

#include "AmpTestHelpers.h"

#include <cstdlib>

using test_support::AllocationCounter;

TEST (AmpProcessorAllocation, CounterSeesAllocations)
{
    long allocations = 0;
    {
        AllocationCounter counter;
        auto v = std::make_unique<std::vector<int>> (100);
        allocations = counter.count();
    }
    EXPECT_GT (allocations, 0);
}

TEST (AmpProcessorAllocation, ProcessingAllocatesNothingWhileKnobAndModelChange)
{
    for (const auto rate : { 48000.0, 96000.0 })
    {
        amp_test::Amp a (rate, 128);
        auto input = amp_test::pluck (2, 128 * 40, rate);
        juce::AudioBuffer<float> block (2, 128);
        juce::AudioBuffer<float> mono (1, 100);
        juce::MidiBuffer midi;

        AllocationCounter counter;
        for (int b = 0; b < 40; ++b)
        {
            a.amp->getConfig().knobValue = (float) (b % 7) / 6.0f;
            a.amp->getConfig().usePerformanceModel = (b / 3) % 2 == 1;
            a.amp->getConfig().ampDspOutDb = (float) (b % 3);
            block.copyFrom (0, 0, input, 0, b * 128, 128);
            block.copyFrom (1, 0, input, 1, b * 128, 128);
            a.amp->processBlock (block, midi);
            if (b % 5 == 0)
                a.amp->processBlock (mono, midi);
        }
        EXPECT_EQ (counter.count(), 0) << rate;
    }
}
