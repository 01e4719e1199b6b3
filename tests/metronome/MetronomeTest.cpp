/*
 * Renders the metronome offline and compares its output with positions and levels worked out by
 * hand, to the sample. Most timing tests drive it through ClickRun, which feeds cleared blocks to
 * process and records each change from silence to sound, so an onset's position gives the timing
 * and its level tells which sound was played. Tap tempo tests call processTapTempo directly, since
 * taps are timed by the samples passed to it. A metronome is set up for a rate and block size
 * before it is started, and its first click falls on the last sample of the first block unless the
 * interval is shorter than that block.
 */
#include "KX_core/metronome/Metronome.h"
#include "TestClickSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One start of sound after silence, with what the metronome reported at that time.
struct Onset
{
    // Counted from the first block of the ClickRun, not from the start of the metronome.
    juce::int64 position;
    // Value of the first sounding sample. The test sounds hold a constant level that differs
    // between click and accent and between sounds, so this one sample identifies the sound.
    float level;
    // Read after the whole block has been processed. In a block holding several clicks, all their
    // onsets get the beat reported at the block's end, so tests that check it use blocks shorter
    // than the interval.
    int beat;
};

/** Plays the metronome block by block as the processor does and notes where bursts start. */
struct ClickRun
{
    explicit ClickRun (Metronome& m, int channels = 1) : metronome (m), numChannels (channels) {}

    void run (juce::int64 numSamples, int blockSize)
    {
        for (juce::int64 done = 0; done < numSamples;)
        {
            // The last block is shortened so that exactly numSamples are rendered: 480000 samples
            // in blocks of 512 end with a block of 256.
            const int n = (int) juce::jmin ((juce::int64) blockSize, numSamples - done);
            block (n);
            done += n;
        }
    }

    /** One block; returns channel 0. */
    const float* block (int n)
    {
        // The storage is reused from block to block, so the pointer returned by an earlier call
        // then shows the new block. Callers compare or copy the data before they ask for another
        // block.
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();
        metronome.process (buffer);

        const float* data = buffer.getReadPointer (0);
        for (int i = 0; i < n; ++i)
        {
            // An onset needs a silent sample before it. A click that starts while another sound is
            // still ringing is therefore not recorded, and tests about overlapping sounds compare
            // the samples themselves.
            if (data[i] != 0.0f && previous == 0.0f)
                onsets.push_back ({ position + i, data[i], metronome.getCurrentBeat() });
            // Kept across blocks, so a sound that rings over a block boundary is not counted
            // again, and one that starts on the first sample of a block is still found.
            previous = data[i];
        }
        position += n;
        return data;
    }

    // Gives one value fewer than there are onsets, and an empty list for none or one, so a loop
    // over it checks nothing unless the number of onsets is tested as well.
    std::vector<juce::int64> spacings() const
    {
        std::vector<juce::int64> result;
        for (size_t i = 1; i < onsets.size(); ++i)
            result.push_back (onsets[i].position - onsets[i - 1].position);
        return result;
    }

    Metronome& metronome;
    int numChannels;
    juce::AudioBuffer<float> buffer;
    juce::int64 position = 0;
    float previous = 0.0f;
    std::vector<Onset> onsets;
};

// A fresh 48 kHz metronome for each test, prepared for blocks of 512. The sounds are declared
// first because the table refers to their data; being destroyed in reverse order, the metronome
// goes before them.
struct MetronomeFixture : ::testing::Test
{
    TestClickSounds sounds { 48000.0 };
    Metronome metronome { sounds.table };

    void SetUp() override { metronome.setup (48000.0, 512); }
};
} // namespace

TEST_F (MetronomeFixture, FirstClickOnTheLastSampleThenExactSpacing)
{
    metronome.setBpm (120);
    metronome.startPlaying();
    ClickRun run (metronome);
    run.run (48000 * 10, 512);

    EXPECT_EQ (metronome.getIntervalSamples(), 24000);
    EXPECT_EQ (metronome.getIntervalFraction(), 0.0f);
    // The clicks fall at 511 + k * 24000. The twentieth is at 456511, and the next would be at
    // 480511, past the 480000 samples rendered.
    ASSERT_EQ (run.onsets.size(), 20u);
    EXPECT_EQ (run.onsets[0].position, 511);
    for (const auto spacing : run.spacings())
        EXPECT_EQ (spacing, 24000);
}

TEST (MetronomeTiming, FractionalIntervalStaysOnTheExactGridOverLongPlayback)
{
    TestClickSounds sounds (44100.0);
    Metronome metronome (sounds.table);
    metronome.setup (44100.0, 512);
    metronome.setBpm (97);
    metronome.startPlaying();

    ClickRun run (metronome);
    // About 19 minutes of audio, some 1877 clicks. A rounding error repeated at every click would
    // add up to many samples over this length.
    run.run ((juce::int64) 100000 * 512, 512);

    // 60 / 97 * 44100 = 27278.3505 samples. The engine keeps this as a whole part and a fraction,
    // and has to spend the fraction as an extra sample now and then.
    const double exact = 60.0 / 97.0 * 44100.0;
    ASSERT_EQ (metronome.getIntervalSamples(), 27278);
    EXPECT_NEAR (metronome.getIntervalFraction(), 0.3505155f, 1.0e-6f);
    ASSERT_GT (run.onsets.size(), 1800u);

    int longer = 0;
    double worstDrift = 0.0;
    for (size_t k = 0; k < run.onsets.size(); ++k)
    {
        // Measured from the first click, so the offset of the start within the first block does
        // not count as drift.
        const double drift = (double) (run.onsets[k].position - run.onsets[0].position) - (double) k * exact;
        worstDrift = std::max (worstDrift, std::abs (drift));
        if (k > 0)
        {
            const auto spacing = run.onsets[k].position - run.onsets[k - 1].position;
            ASSERT_TRUE (spacing == 27278 || spacing == 27279) << "click " << k;
            longer += spacing == 27279 ? 1 : 0;
        }
    }

    // A click can only fall on a whole sample, so it may be off by a part of one, but the error
    // must not grow: dropping the fraction would put click 1800 about 631 samples early.
    EXPECT_LT (worstDrift, 1.0);
    // The share of longer intervals has to equal the fraction itself, about 35 in 100.
    EXPECT_NEAR ((double) longer / (double) (run.onsets.size() - 1), 0.3505, 0.002);
}

TEST (MetronomeTiming, OnsetsDoNotDependOnTheBlockSize)
{
    // Block size 1 pushes every fractional extra sample into the next block (the carried click).
    TestClickSounds sounds (44100.0);
    std::vector<juce::int64> reference;

    for (const int blockSize : { 512, 1, 2, 7, 64, 441, 4096 })
    {
        Metronome metronome (sounds.table);
        metronome.setup (44100.0, blockSize);
        metronome.setBpm (97);
        metronome.switchNotesValue(); // eighths: more clicks, more carries
        metronome.startPlaying();
        ClickRun run (metronome);
        run.run (44100 * 12, blockSize);

        ASSERT_FALSE (run.onsets.empty());
        // The eighth-note interval is about 13639 samples, longer than the largest block here, so
        // the first click waits for the last sample of the first block: 0 for size 1, 4095 for
        // size 4096.
        EXPECT_EQ (run.onsets[0].position, blockSize - 1) << blockSize;

        // The start differs with the block size, so the grids are compared relative to their first
        // click.
        std::vector<juce::int64> relative;
        for (const auto& onset : run.onsets)
            relative.push_back (onset.position - run.onsets[0].position);
        relative.resize (juce::jmin (relative.size(), (size_t) 30));

        // The first size, 512, supplies the reference for the others.
        if (reference.empty())
            reference = relative;
        else
            EXPECT_EQ (relative, reference) << "block size " << blockSize;
    }
}

TEST (MetronomeTiming, BlocksLongerThanTheIntervalKeepEveryClick)
{
    // Sixteenths at 300 bpm and 44.1 kHz click every 2205 samples: shorter than large device
    // buffers.
    TestClickSounds sounds (44100.0);
    std::vector<juce::int64> reference;

    for (const int blockSize : { 512, 4096, 8192 })
    {
        Metronome metronome (sounds.table);
        metronome.setup (44100.0, blockSize);
        metronome.setBpm (300);
        metronome.switchNotesValue();
        metronome.switchNotesValue();
        metronome.startPlaying();
        ClickRun run (metronome);
        run.run (44100 * 3, blockSize);

        ASSERT_EQ (metronome.getIntervalSamples(), 2205);
        // The first click comes at the end of the first block or of the first interval, whichever
        // is shorter: 511 for blocks of 512, and 2204 for both larger sizes. A block of 8192 then
        // holds clicks at 2204, 4409 and 6614.
        EXPECT_EQ (run.onsets[0].position, juce::jmin (blockSize, 2205) - 1) << blockSize;
        for (const auto spacing : run.spacings())
            ASSERT_EQ (spacing, 2205) << blockSize;

        std::vector<juce::int64> relative;
        for (const auto& onset : run.onsets)
            relative.push_back (onset.position - run.onsets[0].position);
        // Three seconds hold about 60 clicks, so this shortens the list and does not pad it with
        // zeros.
        relative.resize (50);
        if (reference.empty())
            reference = relative;
        else
            EXPECT_EQ (relative, reference) << blockSize;
    }
}

TEST_F (MetronomeFixture, FasterTempoWithMoreTimeElapsedClicksAtTheNextBlockStart)
{
    metronome.setBpm (60);
    metronome.startPlaying();
    ClickRun run (metronome);
    run.run (500 * 61, 500); // first click at 499, then 30000 samples without one

    // At 120 bpm the interval is 24000 samples, but 30000 have already passed since the last
    // click. The click is overdue and must sound at once, neither skipped nor delayed by another
    // full interval.
    metronome.setBpm (120);
    run.run (500, 500);

    ASSERT_EQ (run.onsets.size(), 2u);
    EXPECT_EQ (run.onsets[1].position, 500 * 61);
    run.run (24000, 500);
    ASSERT_EQ (run.onsets.size(), 3u);
    // The late click starts a new grid: the next one is a full interval after it, at 54500.
    EXPECT_EQ (run.onsets[2].position - run.onsets[1].position, 24000);
}

TEST_F (MetronomeFixture, NoteValuesSubdivideTheBeatAndOnlyBeatsAdvanceAndAccent)
{
    for (int notesValue = 0; notesValue < 4; ++notesValue)
    {
        Metronome m (sounds.table);
        m.setup (48000.0, 480);
        m.setBpm (120);
        // A new metronome starts at note value 0, one click per beat, and each switch moves on by
        // one.
        for (int i = 0; i < notesValue; ++i)
            m.switchNotesValue();
        m.startPlaying();

        ClickRun run (m);
        run.run (48000 * 5, 480);

        const int perBeat = Metronome::clicksPerBeat (notesValue);
        // Eight beats are two full bars, enough to see the accent return on the first beat of the
        // second bar.
        ASSERT_GE (run.onsets.size(), (size_t) (8 * perBeat)) << notesValue;
        for (const auto spacing : run.spacings())
            EXPECT_EQ (spacing, 24000 / perBeat) << notesValue;

        for (size_t i = 0; i < run.onsets.size(); ++i)
        {
            // With two clicks per beat, click 6 is beat 3 and click 7 is the sub-click after it,
            // which already reports beat 0 and plays the plain sound.
            const bool isBeat = (int) i % perBeat == 0;
            const int beat = ((int) i / perBeat) % 4;
            const float level = isBeat && beat == 0 ? TestClickSounds::accentLevel (0) : TestClickSounds::clickLevel (0);
            EXPECT_FLOAT_EQ (run.onsets[i].level, level) << "note value " << notesValue << ", click " << i;
            // A sub-click reports the beat that comes next.
            EXPECT_EQ (run.onsets[i].beat, isBeat ? beat : (beat + 1) % 4) << "note value " << notesValue << ", click " << i;
        }
    }
}

TEST_F (MetronomeFixture, FewerBeatsThanTheCurrentDotFinishesThatDotThenRestarts)
{
    metronome.setBpm (120);
    metronome.setNumberOfBeats (8);
    metronome.switchDotAccent (6);
    metronome.startPlaying();
    ClickRun run (metronome);
    // The clicks fall at 499 + k * 24000, so the sixth, at 120499, is just inside the 121000
    // samples rendered, and dot 6 is next.
    run.run (24000 * 5 + 1000, 500); // clicks on dots 0 to 5

    // Dot 6 no longer exists with four beats, but it was already next in line. It still sounds,
    // with its own accent, and the count wraps to 0 after it instead of going on to 7.
    metronome.setNumberOfBeats (4);
    run.run (24000 * 2, 500);

    ASSERT_EQ (run.onsets.size(), 8u);
    EXPECT_EQ (run.onsets[6].beat, 6);
    EXPECT_FLOAT_EQ (run.onsets[6].level, TestClickSounds::accentLevel (0));
    EXPECT_EQ (run.onsets[7].beat, 0);
    EXPECT_FLOAT_EQ (run.onsets[7].level, TestClickSounds::accentLevel (0));
}

TEST_F (MetronomeFixture, TempoWithoutRangeCheckNeverDividesByZero)
{
    // setBpm stores what it is given; a tempo of 0 or below plays as 1 bpm instead of failing.
    for (const int bpm : { 0, -20 })
    {
        Metronome m (sounds.table);
        m.setup (48000.0, 512);
        m.setBpm (bpm);
        m.startPlaying();
        ClickRun run (m);
        run.run (48000 * 3, 512);
        // At 1 bpm a click comes every 60 seconds, so three seconds of audio hold the first one
        // only.
        EXPECT_EQ (m.getIntervalSamples(), 48000 * 60) << bpm;
        EXPECT_EQ (run.onsets.size(), 1u) << bpm;
    }
}

TEST_F (MetronomeFixture, NumberOfBeatsIsClamped)
{
    for (const auto [requested, stored] : { std::pair { 1, 2 }, { 2, 2 }, { 13, 13 }, { 14, 13 }, { -5, 2 } })
    {
        Metronome m;
        m.setNumberOfBeats (requested);
        EXPECT_EQ (m.getNumberOfBeats(), stored) << requested;
    }
}

TEST_F (MetronomeFixture, TrainerRaisesTheTempoEveryFewBars)
{
    // Each entry of expectedAfterClick is the tempo read after the block with that click, so a
    // rise made on a bar's first beat already shows at that beat.
    struct Case { int startBpm; int jump; int bars; std::vector<int> expectedAfterClick; };
    const Case cases[] = {
        // clicks 1..13 at four beats: rises on the first beat of bar 2, then of every bar
        { 100, 10, 1, { 100, 100, 100, 100, 110, 110, 110, 110, 120, 120, 120, 120, 130 } },
        // every two bars: on the first beat of bars 3, 5, ...
        { 100, 10, 2, { 100, 100, 100, 100, 100, 100, 100, 100, 110, 110, 110, 110, 110 } },
        // capped at 300
        { 298, 10, 1, { 298, 298, 298, 298, 300, 300, 300, 300, 300, 300, 300, 300, 300 } },
    };

    for (const auto& c : cases)
    {
        Metronome m (sounds.table);
        m.setup (48000.0, 256);
        m.setBpm (c.startBpm);
        m.setTrainerJumpValue (c.jump);
        m.setTrainerIntervalValue (c.bars);
        m.setTrainerIsOn (true);
        m.startPlaying();

        ClickRun run (m);
        std::vector<int> bpmAfterClick;
        int updates = 0;
        // Runs by the number of clicks rather than by samples, because the interval shrinks as the
        // tempo rises. A block of 256 is far shorter than the 9600 samples between beats at 300
        // bpm, so it holds at most one click.
        while (bpmAfterClick.size() < c.expectedAfterClick.size())
        {
            const auto before = run.onsets.size();
            run.block (256);
            if (run.onsets.size() > before)
                bpmAfterClick.push_back (m.getBpm());
            updates += m.getNeedsBpmUpdate() ? 1 : 0;
        }

        EXPECT_EQ (bpmAfterClick, c.expectedAfterClick) << c.startBpm << " + " << c.jump << " every " << c.bars;
        // Checks that a rise raises the update flag; how often it is seen is left open.
        EXPECT_GT (updates, 0);
    }
}

TEST_F (MetronomeFixture, TapTempoAveragesIntervalsAndClamps)
{
    struct Case
    {
        const char* name;
        // A value of 50 means 49 blocks without a tap and then the block with the tap, which puts
        // the taps 50 * 480 = 24000 samples apart.
        std::vector<int> blocksBetweenTaps; // blocks of 480 samples at 48 kHz before each tap after the first
        int expectedBpm;
        int expectedUpdates;
    };

    // The tempo is 60 * 48000 divided by the mean interval, with the fraction cut off. For 24000
    // and 19200 the mean is 21600, giving 133.3 and so 133. In the last case the oldest of six
    // intervals drops out: (4 * 9600 + 24000) / 5 = 12480, which gives 230.8 and so 230.
    const Case cases[] = {
        { "one tap gives no tempo", {}, 60, 0 },
        { "24000 samples apart gives 120", { 50 }, 120, 1 },
        { "the second interval is averaged with the first", { 50, 50 }, 120, 2 },
        { "mean of 24000 and 19200", { 50, 40 }, 133, 2 },
        { "two seconds exactly gives 30, clamped to 40", { 200 }, 40, 1 },
        { "longer pauses count as two seconds", { 400 }, 40, 1 },
        { "very fast taps are clamped to 300", { 1 }, 300, 1 },
        { "up to five intervals are averaged", { 20, 20, 20, 20, 20, 50 }, 230, 6 }, // 62400 / 5
    };

    for (const auto& c : cases)
    {
        Metronome m (sounds.table);
        m.setup (48000.0, 480);
        juce::AudioBuffer<float> block (1, 480);
        int updates = 0;

        m.clickTapTempo();
        EXPECT_TRUE (m.getIsTappingTempo());
        // The first tap has nothing to measure from, so the tempo stays at the initial 60 and no
        // update is flagged.
        m.processTapTempo (block);
        updates += m.getNeedsBpmUpdate() ? 1 : 0;

        for (const int blocks : c.blocksBetweenTaps)
        {
            for (int i = 1; i < blocks; ++i)
                m.processTapTempo (block);
            m.clickTapTempo();
            m.processTapTempo (block);
            updates += m.getNeedsBpmUpdate() ? 1 : 0;
        }

        EXPECT_EQ (m.getBpm(), c.expectedBpm) << c.name;
        EXPECT_EQ (updates, c.expectedUpdates) << c.name;
    }
}

// Taps are timed in whole blocks, so two within one block have no distance between them. They must
// count as one tap, with no tempo worked out from a zero interval.
TEST_F (MetronomeFixture, TwoTapsWithinOneBlockGiveNoTempo)
{
    juce::AudioBuffer<float> block (1, 480);
    metronome.clickTapTempo();
    metronome.clickTapTempo();
    metronome.processTapTempo (block);

    EXPECT_EQ (metronome.getBpm(), 60);
    EXPECT_FALSE (metronome.getNeedsBpmUpdate());

    // The next tap measures from the double tap as usual.
    for (int i = 1; i < 50; ++i)
        metronome.processTapTempo (block);
    metronome.clickTapTempo();
    metronome.processTapTempo (block);
    EXPECT_EQ (metronome.getBpm(), 120);
}

TEST_F (MetronomeFixture, ANewTappingPeriodStartsFresh)
{
    juce::AudioBuffer<float> block (1, 480);
    // Makes a tap the given number of blocks after the previous one. The block with the tap counts
    // too, hence the loop from 1.
    auto tapAfter = [&] (int blocks)
    {
        for (int i = 1; i < blocks; ++i)
            metronome.processTapTempo (block);
        metronome.clickTapTempo();
        metronome.processTapTempo (block);
    };

    metronome.clickTapTempo();
    metronome.processTapTempo (block);
    tapAfter (20); // 9600 samples: 300 bpm
    ASSERT_EQ (metronome.getBpm(), 300);

    metronome.stopTapTempo();
    EXPECT_FALSE (metronome.getIsTappingTempo());

    metronome.clickTapTempo();
    metronome.processTapTempo (block);
    EXPECT_EQ (metronome.getBpm(), 300); // a first tap only starts the timing
    tapAfter (50);
    // If the 9600 samples of the first period were still averaged in, the mean would be 16800 and
    // the tempo 171.
    EXPECT_EQ (metronome.getBpm(), 120); // from this period's interval alone
}

TEST (MetronomeVolume, GainRampsLinearlyAcrossOneBlock)
{
    // The gains are the linear values of the decibels: -6.0206 dB is a factor of 0.5, and -100 dB
    // and below count as silence.
    struct Case { float fromDb; float toDb; float startGain; float endGain; };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 1.0f },
        { 0.0f, -6.0206f, 1.0f, 0.5f },
        { 0.0f, -100.0f, 1.0f, 0.0f },
        { -120.0f, 0.0f, 0.0f, 1.0f },
    };

    // Sounds of 20000 samples ring through all four blocks of 400, so the output shows the gain
    // alone. At the initial 60 bpm no second click falls within them.
    TestClickSounds sounds (48000.0, 20000, 20000);
    constexpr int n = 400;

    for (const auto& c : cases)
    {
        Metronome m (sounds.table);
        m.setup (48000.0, n);
        m.setGainValue (c.fromDb);
        m.startPlaying();
        ClickRun run (m);
        run.block (n); // the accent starts on the last sample
        run.block (n); // steady at the old gain

        m.setGainValue (c.toDb);
        const float* ramp = run.block (n);
        const float level = TestClickSounds::accentLevel (0);
        // The ramp starts at the old gain and would reach the new one at sample n, the first of
        // the next block. From 1 to 0.5 the last sample is therefore still 1 - 399 * 0.5 / 400 =
        // 0.50125.
        for (const int i : { 0, 1, n / 2, n - 1 })
            EXPECT_NEAR (ramp[i], level * (c.startGain + (float) i * (c.endGain - c.startGain) / (float) n), 1.0e-5f) << c.toDb;

        // The getter reports the volume the audio side has applied, so it is read after a block
        // has been processed with the new setting.
        EXPECT_NEAR (m.getGainValue(), c.toDb, 1.0e-6f);
        const float* after = run.block (n);
        EXPECT_NEAR (after[0], level * c.endGain, 1.0e-5f);
        EXPECT_NEAR (after[n - 1], level * c.endGain, 1.0e-5f);
    }
}

TEST (MetronomeSounds, OverlappingSoundsRingOnThroughClickBlocks)
{
    // A long accent (30000 samples) is still ringing when the plain click of beat 1 falls; both
    // must be heard sample for sample: the accent neither pauses nor jumps in that block.
    TestClickSounds sounds (48000.0, 64, 30000);

    for (const int blockSize : { 500, 512, 4096 })
    {
        Metronome m (sounds.table);
        m.setup (48000.0, blockSize);
        m.setBpm (120);
        m.startPlaying();

        ClickRun run (m);
        std::vector<float> output;
        while ((int) output.size() < 60000)
        {
            const float* data = run.block (blockSize);
            // Copied at once, because the next block overwrites the data.
            output.insert (output.end(), data, data + blockSize);
        }

        const int first = blockSize - 1;
        for (int t = 0; t < 60000; ++t)
        {
            // The expected output is built up from the sounds that cover sample t. For 64 samples
            // from first + 24000 both the accent and the plain click are ringing, and their levels
            // add up.
            float expected = 0.0f;
            if (t >= first && t < first + 30000)
                expected += TestClickSounds::accentLevel (0);
            for (const int onset : { first + 24000, first + 48000 })
                if (t >= onset && t < onset + 64)
                    expected += TestClickSounds::clickLevel (0);

            ASSERT_FLOAT_EQ (output[(size_t) t], expected) << "sample " << t << ", block size " << blockSize;
        }
    }
}

TEST (MetronomeSounds, ANewClickOfTheSameKindRestartsItsSound)
{
    // The plain click lasts 30000 samples and the interval is 24000, so each click would overlap
    // the next by 6000 if it were not cut off.
    TestClickSounds sounds (48000.0, 30000, 64);
    Metronome m (sounds.table);
    m.setup (48000.0, 500);
    m.setBpm (120);
    m.switchDotAccent (0); // plain clicks only
    m.startPlaying();

    ClickRun run (m);
    std::vector<float> output;
    for (int b = 0; b < 120; ++b)
    {
        const float* data = run.block (500);
        output.insert (output.end(), data, data + 500);
    }

    // The second click cuts the first at its onset: the level never doubles.
    for (const float v : output)
        EXPECT_LE (v, TestClickSounds::clickLevel (0) + 1.0e-6f);
    // This is 10000 samples into the second click. The first would have ended at 30499, so sound
    // at 34499 shows that the second plays from its own start.
    EXPECT_FLOAT_EQ (output[499 + 24000 + 10000], TestClickSounds::clickLevel (0));
}

TEST (MetronomeSounds, SwitchingSoundsTakesEffectAtTheNextBlockAndRestartsPlayback)
{
    TestClickSounds sounds (48000.0, 2000, 2000);
    Metronome m (sounds.table);
    m.setup (48000.0, 500);
    m.setBpm (120);
    // Dot 0 is accented by default; with that turned off the first click is a plain one.
    m.switchDotAccent (0);
    m.startPlaying();

    ClickRun run (m);
    run.block (500);                      // click at 499
    const float* ringing = run.block (500);
    EXPECT_FLOAT_EQ (ringing[0], TestClickSounds::clickLevel (0));

    // The old click is 2000 samples long and would ring until sample 2498, so without the switch
    // the block starting at 1000 would still be sounding.
    m.switchChosenSound();
    const float* afterSwitch = run.block (500);
    EXPECT_EQ (afterSwitch[0], 0.0f); // the old sound stops

    run.run (24000, 500);
    // Of the 25500 samples rendered, one onset is the click at 499 and the other comes from the
    // new sound. The switch itself must not add a click.
    ASSERT_EQ (run.onsets.size(), 2u);
    EXPECT_FLOAT_EQ (run.onsets[1].level, TestClickSounds::clickLevel (1));
    EXPECT_EQ (m.getChosenSound(), 1);

    // Two more switches go from sound 1 to 2 and then back round to 0.
    m.switchChosenSound();
    m.switchChosenSound();
    EXPECT_EQ (m.getChosenSound(), 0);
}

TEST (MetronomeSounds, RestartAfterStopLeaksNoOldSound)
{
    TestClickSounds sounds (48000.0, 3000, 3000);
    Metronome m (sounds.table);
    m.setup (48000.0, 500);
    m.setBpm (120);
    m.startPlaying();

    ClickRun run (m);
    run.block (500); // accent at 499
    run.block (500); // accent ringing
    // The 3000-sample accent is cut off after 501 samples, so its play position is still in the
    // middle of the sound when playback stops.
    m.stopPlaying();

    // Makes the first click after the restart use the other sound, so a rest of the old accent
    // would show as an extra level.
    m.switchDotAccent (0); // restart with a plain first click
    m.startPlaying();
    const float* first = run.block (500);
    for (int i = 0; i < 499; ++i)
        ASSERT_EQ (first[i], 0.0f) << i;
    EXPECT_FLOAT_EQ (first[499], TestClickSounds::clickLevel (0));

    // The plain click has to be alone here: an accent resumed where it stopped would add its own
    // level to these samples.
    const float* second = run.block (500);
    for (int i = 0; i < 500; ++i)
        ASSERT_FLOAT_EQ (second[i], TestClickSounds::clickLevel (0)) << i;
}

TEST (MetronomeTiming, RestartAfterStopDropsACarriedClick)
{
    // In blocks of one sample at 97 bpm and 44.1 kHz the third click (accumulated fraction 1.05)
    // is carried into the next block. Stopping right then must not leave it for the next start.
    TestClickSounds sounds (44100.0);
    Metronome m (sounds.table);
    m.setup (44100.0, 512);
    m.setBpm (97);
    m.startPlaying();

    ClickRun run (m);
    // The clicks sound at samples 0 and 27278. The third is due at 54557, the sample right after
    // the last one rendered here, so the stop comes while it is waiting.
    run.run (2 * 27278 + 1, 1);
    ASSERT_EQ (run.onsets.size(), 2u);

    m.stopPlaying();
    m.startPlaying();
    // A new ClickRun counts its positions from the restart. A click left over from before would
    // show at sample 0 instead of 511.
    ClickRun restarted (m);
    restarted.run (512, 512);
    ASSERT_EQ (restarted.onsets.size(), 1u);
    EXPECT_EQ (restarted.onsets[0].position, 511);
}

namespace
{
// Stands in for a resource lookup that knows a single name. Others give a null pointer and size 0,
// which must leave their table entries empty.
const char* fakeResource (const char* name, int& size)
{
    // Static, because the table keeps the pointer after this function has returned.
    static const char click[] = "click-bytes";
    if (juce::String (name) == "Metronome2_click_wav")
    {
        // Includes the terminating zero, so the size is 12, the same as sizeof gives for the
        // literal in the test.
        size = (int) sizeof (click);
        return click;
    }
    size = 0;
    return nullptr;
}
} // namespace

TEST (MetronomeSounds, TableFromNamedResources)
{
    const auto table = makeMetronomeSoundTable (fakeResource);
    // The resource names count sounds from 1 and the table from 0, so the name with a 2 fills
    // entry 1.
    EXPECT_NE (table[1].click.data, nullptr);
    EXPECT_EQ (table[1].click.size, sizeof ("click-bytes"));
    EXPECT_EQ (table[0].click.data, nullptr);
    EXPECT_EQ (table[1].accent.data, nullptr);
    EXPECT_EQ (table[2].accent.size, 0u);
    // A null lookup function is accepted and gives a table without sounds.
    EXPECT_EQ (makeMetronomeSoundTable (nullptr)[0].click.data, nullptr);
}

TEST (MetronomeSounds, BadSoundDataPlaysSilently)
{
    TestClickSounds good (48000.0);
    const auto valid = TestClickSounds::makeWav (48000.0, std::vector<float> (100, 0.5f));
    // At a rate of 1 Hz these 100 samples would grow to 9600000 when resampled to 96 kHz; the
    // metronome must treat the sound as absent.
    const auto absurdRate = TestClickSounds::makeWav (1.0, std::vector<float> (100, 0.5f));
    const char garbage[] = "RIFF\x10\0\0\0WAVEjunkjunkjunkjunk";

    const MetronomeSoundData cases[] = {
        { nullptr, 0 },
        { garbage, sizeof (garbage) },
        { valid.getData(), 40 }, // header cut short
        { absurdRate.getData(), absurdRate.getSize() },
    };

    for (const auto& data : cases)
    {
        // A copy of a good table with the default sound, number 0, replaced, so silence can only
        // come from the bad entry.
        MetronomeSoundTable table = good.table;
        table[0].click = data;
        table[0].accent = data;
        Metronome m (table);
        m.setup (96000.0, 256);
        m.startPlaying();

        ClickRun run (m);
        run.run (96000, 256);
        // The first click falls due within this second, so it is the missing sound and not missing
        // time that keeps the output silent.
        EXPECT_TRUE (run.onsets.empty());
    }
}

TEST (MetronomeSounds, SoundsAreResampledToTheHostRate)
{
    struct Case { double hostRate; int expectedLength; };
    // The length scales with the rate: 9974 * 48000 / 44100 = 10856.05, which gives 10856 samples.
    const Case cases[] = { { 44100.0, 9974 }, { 48000.0, 10856 }, { 96000.0, 21712 }, { 22050.0, 4987 } };

    std::vector<float> tone (9974);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 44100.0f);

    MetronomeSoundTable table;
    const auto wav = TestClickSounds::makeWav (44100.0, tone, 16);
    for (auto& pair : table)
        pair = { { wav.getData(), wav.getSize() }, { wav.getData(), wav.getSize() } };

    // One metronome is set up again for each rate. Every result has to come from the original
    // sound, as resampling an earlier result would add up errors in length and level.
    Metronome m (table);
    for (const auto& c : cases)
    {
        m.setup (c.hostRate, 512);
        const auto& sound = m.getPreparedSound (2, true);
        ASSERT_EQ (sound.getNumSamples(), c.expectedLength) << c.hostRate;

        // The tone keeps its pitch and level: 1000 Hz over 9974 / 44100 s.
        int crossings = 0;
        // A sine changes sign twice per cycle: 1000 Hz over 0.2262 s is about 226 cycles and 452
        // changes, whatever the rate. A wrong ratio would alter the number or the length.
        for (int i = 1; i < sound.getNumSamples(); ++i)
            crossings += (sound.getSample (0, i - 1) < 0.0f) != (sound.getSample (0, i) < 0.0f) ? 1 : 0;
        EXPECT_NEAR (crossings, 452, 2) << c.hostRate;
        // Leaves out 100 samples at each end, where the resampler has no neighbours on one side.
        EXPECT_NEAR (sound.getMagnitude (0, 100, sound.getNumSamples() - 200), 0.5f, 0.01f) << c.hostRate;
    }

    juce::AudioBuffer<float> same;
    // A rising ramp shows a shift in time as well as an error in level: one sample of delay would
    // make values differ by 1.
    juce::AudioBuffer<float> source (1, 100);
    for (int i = 0; i < 100; ++i)
        source.setSample (0, i, (float) i);
    Metronome::loadResampled (same, 1.0, source);
    ASSERT_EQ (same.getNumSamples(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR (same.getSample (0, i), source.getSample (0, i), 1.0e-4f) << i;
}

TEST (MetronomeMixing, AddClickToMixesIntoTheFirstTwoHostChannels)
{
    TestClickSounds sounds (48000.0);
    Metronome m (sounds.table);
    m.setup (48000.0, 256);
    m.startPlaying();

    juce::AudioBuffer<float> host (3, 256);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (host.getWritePointer (ch), 0.25f, 256);

    m.addClickTo (host);

    const float accent = TestClickSounds::accentLevel (0);
    EXPECT_FLOAT_EQ (host.getSample (0, 254), 0.25f);
    EXPECT_FLOAT_EQ (host.getSample (0, 255), 0.25f + accent);
    EXPECT_FLOAT_EQ (host.getSample (1, 255), 0.25f + accent);
    EXPECT_FLOAT_EQ (host.getSample (2, 255), 0.25f);

    juce::AudioBuffer<float> silentHost (1, 256);
    silentHost.clear();
    // A mono host is accepted too. The accent that began on the last sample of the previous block
    // rings on from sample 0.
    m.addClickTo (silentHost);
    EXPECT_FLOAT_EQ (silentHost.getSample (0, 0), accent);
}

TEST (MetronomeMixing, BlocksLongerThanPreparedKeepTheSameOnsets)
{
    TestClickSounds sounds (44100.0);
    std::vector<juce::int64> onsetsBySize[2];
    const int hostBlocks[] = { 64, 3000 }; // the second is longer than the size prepared

    for (int run = 0; run < 2; ++run)
    {
        Metronome m (sounds.table);
        // Prepared for 64 samples in both runs. The host block of 3000 is then rendered as 46
        // parts of 64 and one of 56.
        m.setup (44100.0, 64);
        m.setBpm (97);
        m.startPlaying();

        juce::AudioBuffer<float> host (2, hostBlocks[run]);
        float previous = 0.0f;
        for (juce::int64 position = 0; position < 44100 * 6; position += hostBlocks[run])
        {
            host.clear();
            m.addClickTo (host);
            for (int i = 0; i < host.getNumSamples(); ++i)
            {
                // Reads the second channel, so the copy to the right side is covered as well.
                if (host.getSample (1, i) != 0.0f && previous == 0.0f)
                    onsetsBySize[run].push_back (position + i);
                previous = host.getSample (1, i);
            }
        }
    }

    ASSERT_GT (onsetsBySize[0].size(), 5u);
    // The first click falls on the last sample of the first prepared-size part.
    EXPECT_EQ (onsetsBySize[1][0], 63);
    EXPECT_EQ (onsetsBySize[0][0], 63);
    // The runs end at different samples, 264640 and 267000, so only the clicks found in both are
    // compared.
    for (size_t k = 1; k < juce::jmin (onsetsBySize[0].size(), onsetsBySize[1].size()); ++k)
        EXPECT_EQ (onsetsBySize[0][k], onsetsBySize[1][k]);
}

TEST (MetronomeMixing, ProcessWritesEveryChannelOfItsBuffer)
{
    TestClickSounds sounds (48000.0);
    Metronome m (sounds.table);
    m.setup (48000.0, 128);
    m.startPlaying();

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    m.process (buffer);
    // JUCE drops a buffer's cleared mark when a writable pointer to it is taken, so the mark tells
    // whether process touched the buffer.
    EXPECT_FALSE (buffer.hasBeenCleared());
    EXPECT_FLOAT_EQ (buffer.getSample (0, 127), TestClickSounds::accentLevel (0));
    EXPECT_FLOAT_EQ (buffer.getSample (1, 127), TestClickSounds::accentLevel (0));

    // Without a sound nothing is written and the buffer stays marked clear.
    Metronome silent;
    silent.setup (48000.0, 128);
    silent.startPlaying();
    buffer.clear();
    silent.process (buffer);
    EXPECT_TRUE (buffer.hasBeenCleared());
}
