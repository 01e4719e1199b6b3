#include "KX_core/metronome/Metronome.h"
#include "TestClickSounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every allocation made while counting is on.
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

TEST (MetronomeAllocationTest, AudioThreadWorkAllocatesNothing)
{
    TestClickSounds sounds (44100.0, 9974, 9974);
    Metronome metronome (sounds.table);
    metronome.setup (48000.0, 256);

    juce::AudioBuffer<float> work (2, 256);
    juce::AudioBuffer<float> host (2, 1024); // longer than prepared: rendered in parts

    // Everything the message thread can change between blocks, each followed by audio blocks.
    const std::function<void()> changes[] = {
        [&] { metronome.startPlaying(); },
        [&] { metronome.switchChosenSound(); },
        [&] { metronome.setBpm (233); },
        [&] { metronome.switchNotesValue(); },
        [&] { metronome.switchChosenSound(); },
        [&] { metronome.setGainValue (-12.0f); },
        [&] { metronome.setTrainerIsOn (true); },
        [&] { metronome.clickTapTempo(); },
        [&] { metronome.clickTapTempo(); },
        [&] { metronome.stopPlaying(); metronome.startPlaying(); },
    };

    counting = true;
    for (const auto& change : changes)
    {
        change();
        for (int i = 0; i < 200; ++i)
        {
            work.setSize (i % 2 == 0 ? 2 : 1, i % 3 == 0 ? 256 : 100, false, false, true);
            work.clear();
            metronome.process (work);
            if (metronome.getIsTappingTempo())
                metronome.processTapTempo (work);
            host.clear();
            metronome.addClickTo (host);
        }
    }
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (metronome.getChosenSound(), 2);
}
