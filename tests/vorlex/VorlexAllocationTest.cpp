// Counts heap allocations made while the prepared drive processes blocks, with its settings,
// its linked bypass and the skip gate moving between blocks. The allocator entry points are
// replaced for this executable only.
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "common/TestSignals.h"

#include "Tonewick_core/vorlex/Vorlex1Processor.h"

#include <cmath>

using test_support::AllocationCounter;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

void fill (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    test_support::fillSineBlock (buffer, blockIndex, 0.8f, 0.05);
}

/** Processes one block with allocations counted; returns how many there were. */
long countedProcess (Vorlex1Processor& module, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    AllocationCounter counter;
    module.processBlock (buffer, midi);
    return counter.count();
}
} // namespace

TEST (VorlexAllocation, CounterSeesAllocations)
{
    long allocations = 0;
    {
        AllocationCounter counter;
        std::vector<int> v (100);
        allocations = counter.count();
    }
    EXPECT_GT (allocations, 0);
}

TEST (VorlexAllocation, DriveProcessesWithoutAllocatingWhileEverythingAroundItMoves)
{
    auto cabinetBypass = std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "cabBypass", 1 }, "Cabinet Bypass", false);
    std::atomic<bool> silentInput { false };

    Vorlex1Processor module;
    module.linkedBypassParameter = cabinetBypass;
    module.skipGateClosed = &silentInput;
    module.gateFadeSeconds = 0.1;
    module.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize), longBlock (2, blockSize * 3 + 5);
    long total = 0;

    for (int block = 0; block < 400; ++block)
    {
        // Message-thread changes between blocks (they write the module tree, which may allocate).
        switch (block)
        {
            case 20: module.setTrimDB (12.0f, 0.0f); break;
            case 40: module.setAmount (0.9f); break;
            case 60: cabinetBypass->setValueNotifyingHost (1.0f); break;
            case 100: cabinetBypass->setValueNotifyingHost (0.0f); break;
            case 140: silentInput = true; break;
            case 200: silentInput = false; break;
            case 220: module.setTrimDB (90.0f, -20.0f); break;
            case 240: module.setTrimDB (20.0f, 3.0f); break;
            default: break;
        }

        auto& buffer = block % 50 == 7 ? mono : (block == 300 ? longBlock : stereo);
        fill (buffer, block);
        total += countedProcess (module, buffer);
    }

    EXPECT_EQ (total, 0);
}
