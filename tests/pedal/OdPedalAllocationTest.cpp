// Counts heap allocations made while a prepared overdrive pedal processes blocks, with its
// settings moving under it. The allocator entry points are replaced for this executable only.
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

#include "PedalTestHelpers.h"

#include <cstdlib>

using test_support::AllocationCounter;

TEST (OdPedalAllocation, CounterSeesAllocations)
{
    AllocationCounter counter;
    std::vector<int> v (100);
    EXPECT_GT (counter.count(), 0);
}

TEST (OdPedalAllocation, ProcessingAllocatesNothingWhileSettingsMove)
{
    using namespace pedal_test;
    constexpr int blockSize = 128;

    for (const bool atHostRate : { true, false })
    {
        PedalRig rig (atHostRate);
        rig.prepare (48000.0, blockSize);
        rig.gate.gainBuffer.assign (blockSize, 0.5f);

        juce::AudioBuffer<float> block (2, blockSize), mono (1, blockSize), longBlock (2, 3 * blockSize + 5);

        AllocationCounter counter;
        for (int b = 0; b < 300; ++b)
        {
            switch (b)
            {
                case 20: rig.state.on = true; break;
                case 40: rig.state.inputDb = -12.0f; rig.state.outputDb = 3.0f; break;
                case 60: rig.gate.gainIsMoving = true; break;
                case 80: rig.gate.gainIsMoving = false; rig.state.on = false; break;
                case 100: rig.gate.skipFlag = true; break;
                case 110: rig.gate.skipFlag = false; rig.state.on = true; break;
                default: break;
            }

            fillGuitar (block, 48000.0, (juce::int64) b * blockSize);
            rig.process (block);

            if (b % 50 == 7)
            {
                fillGuitar (mono, 48000.0, (juce::int64) b * blockSize);
                rig.process (mono);
            }

            // A host that breaks its promise of the prepared block size.
            if (b == 200)
            {
                fillGuitar (longBlock, 48000.0, 0);
                rig.process (longBlock);
            }
        }
        EXPECT_EQ (counter.count(), 0) << (atHostRate ? "at the host rate" : "behind the resampler");
    }
}
