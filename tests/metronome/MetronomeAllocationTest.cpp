#include "KX_core/metronome/Metronome.h"
#include "TestClickSounds.h"

#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

#include <functional>

using test_support::AllocationCounter;

TEST (MetronomeAllocationTest, AudioThreadWorkAllocatesNothing)
{
    TestClickSounds sounds (44100.0, 9974, 9974);
    Metronome metronome (sounds.table);
    metronome.setup (48000.0, 256);

    // Sized by setSize, which reserves a little more than the constructor, so that switching
    // between the block shapes below never has to grow it while counting.
    juce::AudioBuffer<float> work;
    work.setSize (2, 256, false, false, true);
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

    // Counted on every thread: work handed to another thread must not allocate either.
    AllocationCounter counter (AllocationCounter::Scope::allThreads);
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
    const auto allocations = counter.count();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (metronome.getChosenSound(), 2);
}
