// Counts heap allocations made on this thread while the cabinet runs and changes cabinets. The
// allocator entry points are replaced for this executable only (glibc's own functions do the
// work), so JUCE's HeapBlock allocations are seen as well as operator new.
#include "CabinetTestSupport.h"

#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

using test_support::AllocationCounter;

TEST (CabProcessorAllocation, ChoosingCabinetsWhileProcessingAllocatesNothing)
{
    using namespace cabinet_test;
    constexpr int blockSize = 128;

    std::vector<juce::MemoryBlock> images;
    CabConfig config;
    for (const auto [length, rate] : { std::pair { 2000, 96000.0 }, std::pair { 800, 48000.0 }, std::pair { 1500, 44100.0 } })
    {
        images.push_back (makeWavImage (makeResponse (length), rate));
        config.addIR (static_cast<const char*> (images.back().getData()), (int) images.back().getSize());
    }

    CabProcessor cab (config);
    auto custom = makeResponse (4800, 2);
    ASSERT_TRUE (cab.setCustomImpulseResponse (cab.normaliseInpulseResponse (custom, 48000.0, false, false)).wasOk());
    cab.setSelectedImpulseResponse (CabProcessor::firstCabinet, true);
    cab.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);
    const auto runBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample (channel, n, random.nextFloat() - 0.5f);
            cab.processBlock (buffer, midi);
        }
    };
    runBlocks (10);

    // Every choice, each followed by enough blocks for the loader to deliver and the
    // cross-fades to run; what was handed over is replaced on the message thread in between.
    for (const int index : { 3, 2, 1, 4, 7, 0, 2 })
    {
        {
            AllocationCounter counter;
            cab.setSelectedImpulseResponse (index, false);
            for (int i = 0; i < 40; ++i)
            {
                runBlocks (1);
                juce::Thread::sleep (1);
            }
            EXPECT_EQ (counter.count(), 0) << "choosing cabinet " << index;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
    }
}
