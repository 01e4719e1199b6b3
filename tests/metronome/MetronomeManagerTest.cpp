/*
 * Checks the layer between the message thread and the metronome engine, first without an engine
 * and then with one. Setters reach the engine directly, while clicks and tempo changes come back
 * when timerCallback polls for what the audio calls left behind. The tests play both threads in
 * turn, processing a block and then ticking the timer by hand, so no result depends on real time.
 */
#include "KX_core/metronome/MetronomeManager.h"
#include "TestClickSounds.h"

#include <gtest/gtest.h>

#include <vector>

// With no engine set, the calls must be harmless and the getters return fixed fallbacks. The
// fallback tempo is 120, not the 60 an engine starts with.
TEST (MetronomeManagerTest, WithoutAnEngineSettersDoNothingAndGettersGiveDefaults)
{
    MetronomeManager manager;
    manager.startMetronome();
    manager.setBpm (200);
    manager.setNumberOfBeats (7);
    manager.clickTapTempo();
    manager.switchNotesValue();
    manager.switchDotAccent (0);
    manager.switchChosenSound();
    manager.setTrainerJumpValue (5);
    manager.setTrainerIntervalValue (3);
    manager.setTrainerIsOn (true);
    manager.setGainValue (-6.0f);
    manager.timerCallback();

    EXPECT_FALSE (manager.getIsMetronomePlaying());
    EXPECT_EQ (manager.getBpm(), 120);
    EXPECT_EQ (manager.getNumberOfBeats(), 4);
    EXPECT_EQ (manager.getTrainerJumpValue(), 2);
    EXPECT_EQ (manager.getTrainerIntervalValue(), 2);
    EXPECT_EQ (manager.getNotesValue(), 0);
    EXPECT_EQ (manager.getChosenSound(), 0);
    EXPECT_EQ (manager.getGainValue(), 0.0f);
    EXPECT_FALSE (manager.getDotAccent (0));
    EXPECT_FALSE (manager.getTrainerIsOn());
}

TEST (MetronomeManagerTest, ForwardsToItsEngine)
{
    Metronome metronome;
    MetronomeManager manager;
    manager.setMetronome (&metronome);

    manager.setBpm (97);
    // The engine clamps 20 to its largest count, 13, and the manager reads back the stored value
    // rather than the requested one.
    manager.setNumberOfBeats (20);
    manager.switchNotesValue();
    manager.switchDotAccent (3);
    manager.switchChosenSound();
    manager.setTrainerJumpValue (4);
    manager.setTrainerIntervalValue (3);
    manager.setTrainerIsOn (true);
    manager.setGainValue (-3.0f);
    manager.startMetronome();

    EXPECT_TRUE (manager.getIsMetronomePlaying());
    EXPECT_EQ (manager.getBpm(), 97);
    EXPECT_EQ (manager.getNumberOfBeats(), 13);
    EXPECT_EQ (manager.getNotesValue(), 1);
    // Dot 0 is accented from the start, without a switch.
    EXPECT_TRUE (manager.getDotAccent (0));
    EXPECT_TRUE (manager.getDotAccent (3));
    EXPECT_EQ (manager.getChosenSound(), 1);
    EXPECT_EQ (manager.getTrainerJumpValue(), 4);
    EXPECT_EQ (manager.getTrainerIntervalValue(), 3);
    EXPECT_TRUE (manager.getTrainerIsOn());
    EXPECT_EQ (manager.getGainValue(), 0.0f); // the audio thread has not applied the volume yet

    manager.stopMetronome();
    EXPECT_FALSE (metronome.getIsPlaying());
}

TEST (MetronomeManagerTest, ReportsClicksAccentsAndTempoChanges)
{
    TestClickSounds sounds (48000.0);
    Metronome metronome (sounds.table);
    metronome.setup (48000.0, 480);
    metronome.setBpm (120);

    MetronomeManager manager;
    manager.setMetronome (&metronome);
    std::vector<int> clicks, accents, tempos;
    manager.onMetronomeClick = [&] (int beat) { clicks.push_back (beat); };
    manager.onMetronomeClickAccent = [&] (int beat) { accents.push_back (beat); };
    manager.onBpmUpdate = [&] (int bpm) { tempos.push_back (bpm); };

    manager.startMetronome();
    juce::AudioBuffer<float> block (1, 480);
    for (int i = 0; i < 4 * 50 + 1; ++i) // four beats and the next downbeat, one tick per 10 ms
    {
        block.clear();
        metronome.process (block);
        manager.timerCallback();
    }

    // At 120 bpm a beat is 24000 samples, or 50 blocks of 480, so the 201 blocks hold clicks in
    // blocks 0, 50, 100, 150 and 200. An accented beat goes to the accent callback and not to the
    // plain one.
    EXPECT_EQ (accents, (std::vector<int> { 0, 0 }));
    EXPECT_EQ (clicks, (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE (tempos.empty());

    // The second tap falls 40 blocks after the first: 40 * 480 = 19200 samples, and 60 * 48000 /
    // 19200 = 150 bpm.
    manager.clickTapTempo();
    metronome.processTapTempo (block);
    for (int i = 1; i < 40; ++i)
        metronome.processTapTempo (block);
    manager.clickTapTempo();
    metronome.processTapTempo (block);
    manager.timerCallback();
    EXPECT_EQ (tempos, (std::vector<int> { 150 }));
}

TEST (MetronomeManagerTest, TappingEndsAfterTwoSecondsWithoutATap)
{
    Metronome metronome;
    MetronomeManager manager;
    manager.setMetronome (&metronome);

    manager.clickTapTempo();
    // These ticks must be forgotten at the next tap; if they still counted, tapping would end 100
    // ticks early.
    for (int i = 0; i < 100; ++i)
        manager.timerCallback();

    manager.clickTapTempo(); // a tap starts the two seconds again
    for (int i = 0; i < MetronomeManager::tapIdleTicksLimit - 1; ++i)
        manager.timerCallback();
    EXPECT_TRUE (metronome.getIsTappingTempo());

    manager.timerCallback();
    EXPECT_FALSE (metronome.getIsTappingTempo());
}
