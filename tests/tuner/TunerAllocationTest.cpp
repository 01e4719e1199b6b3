#include "KX_core/tuner/Tuner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every allocation made while counting is on, on any thread.
namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (counting.load())
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (TunerAllocationTest, GatheringAndAnalysisAllocateNothing)
{
    Tuner tuner;
    tuner.prepare (48000.0);
    tuner.isActive = true;
    tuner.muteOutput = true;

    juce::AudioBuffer<float> block (2, 480);
    double phase = 0.0;

    counting = true;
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
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (tuner.shownPitch.load(), 0.0f);
}
