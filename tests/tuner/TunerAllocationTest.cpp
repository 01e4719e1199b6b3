/*
 * Runs the tuner's audio and analysis steps in turn and checks that neither allocates. The counter
 * starts after preparation and buffer set-up, so their allocations stay out.
 */
#include "KX_core/tuner/Tuner.h"

#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

#include <functional>

using test_support::AllocationCounter;

TEST (TunerAllocationTest, GatheringAndAnalysisAllocateNothing)
{
    Tuner tuner;
    tuner.prepare (48000.0);
    tuner.isActive = true;
    tuner.muteOutput = true;

    juce::AudioBuffer<float> block (2, 480);
    double phase = 0.0;

    // Counted on every thread: work handed to another thread must not allocate either.
    AllocationCounter counter (AllocationCounter::Scope::allThreads);
    // Fifty blocks of 480 samples make half a second, so four seconds alternate between a note and
    // silence.
    for (int i = 0; i < 400; ++i)
    {
        for (int s = 0; s < block.getNumSamples(); ++s)
        {
            const auto v = (i / 50) % 2 == 0 ? (float) (0.3 * std::sin (phase)) : 0.0f; // notes and silences
            block.setSample (0, s, v);
            block.setSample (1, s, v);
            phase += 0.0144;
        }
        tuner.addData (block);
        tuner.processPitchIfReady();
    }
    // Read before the expectations, whose own allocations would count.
    const auto allocations = counter.count();

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (tuner.shownPitch.load(), 0.0f);
}
