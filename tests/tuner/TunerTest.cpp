#include "KX_core/tuner/Tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr float threshold = 0.00025118864f;

float centsBetween (float measured, float expected)
{
    return 1200.0f * std::log2 (measured / expected);
}

/** A sine that keeps its phase from block to block. */
struct SineSource
{
    double frequency = 110.0;
    double rate = 48000.0;
    float amplitude = 0.3f;
    double phase = 0.0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        const double step = juce::MathConstants<double>::twoPi * frequency / rate;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = (float) (amplitude * std::sin (phase));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, v);
            phase += step;
        }
    }
};

struct TunerFixture : ::testing::Test
{
    Tuner tuner;
    juce::AudioBuffer<float> block { 1, 512 };

    void prepare (double rate)
    {
        tuner.prepare (rate);
        tuner.isActive = true;
    }

    /** Feeds blocks of the source and analyses frames as a fast editor timer would. */
    void play (SineSource& source, int numSamples, bool analyse = true)
    {
        for (int done = 0; done < numSamples; done += block.getNumSamples())
        {
            source.fill (block);
            tuner.addData (block);
            if (analyse)
                tuner.processPitchIfReady();
        }
    }

    void silence (int numSamples)
    {
        for (int done = 0; done < numSamples; done += block.getNumSamples())
        {
            block.clear();
            tuner.addData (block);
            tuner.processPitchIfReady();
        }
    }
};
} // namespace

TEST_F (TunerFixture, PreparationSetsRatesAndHold)
{
    for (const auto [rate, hold] : { std::pair { 44100.0, 30870 }, { 48000.0, 33600 }, { 96000.0, 67200 }, { 44100.5, 30870 } })
    {
        tuner.prepare (rate);
        EXPECT_EQ (tuner.holdSamples.load(), hold);
        EXPECT_EQ (tuner.pitchDetector.sampleRate, (float) (int) rate);
        EXPECT_EQ (tuner.sampleRate, (float) rate);
    }
}

TEST_F (TunerFixture, SinesAcrossTheGuitarRangeShowTheRightNoteAndCents)
{
    // The shown pitch is one octave above the played note; name and cents are the same.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const double notes[] = { 41.2034, 55.0, 82.4069, 110.0, 146.832, 196.0, 246.942, 329.628, 440.0, 659.255, 987.767, 1318.51 };

    for (const double rate : rates)
    {
        for (const double played : notes)
        {
            Tuner fresh;
            fresh.prepare (rate);
            fresh.isActive = true;
            SineSource source { played * 1.0011552453, rate }; // two cents sharp
            for (int done = 0; done < 6 * 4096; done += block.getNumSamples())
            {
                source.fill (block);
                fresh.addData (block);
                fresh.processPitchIfReady();
            }

            const float shown = fresh.getDisplayPitch();
            ASSERT_GT (shown, 0.0f) << played << " Hz at " << rate;
            EXPECT_NEAR (centsBetween (shown, (float) (2.0 * played)), 2.0f, 0.5f) << played << " Hz at " << rate;
        }
    }
}

TEST_F (TunerFixture, InactiveTunerTouchesNothing)
{
    prepare (48000.0);
    tuner.isActive = false;
    tuner.muteOutput = true;
    SineSource source;
    play (source, 3 * 4096);

    EXPECT_FALSE (block.hasBeenCleared());
    EXPECT_NE (block.getSample (0, 100), 0.0f);
    EXPECT_FALSE (tuner.isFrameReady());
    EXPECT_EQ (tuner.silenceSamples.load(), 0);
}

TEST_F (TunerFixture, LevelGateIsStrictlyBelowTheThreshold)
{
    prepare (48000.0);

    block.clear();
    block.setSample (0, 10, threshold); // peak exactly at the threshold: sound
    tuner.addData (block);
    EXPECT_FALSE (tuner.isSilent.load());
    EXPECT_EQ (tuner.silenceSamples.load(), 0);

    block.clear();
    block.setSample (0, 10, -std::nextafter (threshold, 0.0f)); // just below: silence
    tuner.addData (block);
    EXPECT_TRUE (tuner.isSilent.load());
    EXPECT_EQ (tuner.silenceSamples.load(), 512);
}

TEST_F (TunerFixture, SilenceDropsAPendingFrame)
{
    prepare (48000.0);
    SineSource source;
    play (source, 4096 + 512, false);
    ASSERT_TRUE (tuner.isFrameReady());

    silence (512);
    EXPECT_FALSE (tuner.isFrameReady());
    EXPECT_FALSE (tuner.processPitchIfReady());
}

TEST_F (TunerFixture, FullAccumulatorWhileAFrameIsPendingStartsOver)
{
    prepare (48000.0);
    SineSource source;
    play (source, 3 * 4096 + 512, false); // enough for three frames, never taken

    EXPECT_TRUE (tuner.processPitchIfReady());
    EXPECT_FALSE (tuner.processPitchIfReady()); // no second frame was queued
}

TEST_F (TunerFixture, ChannelsFeedTheDetectorAsASumOfTheFirstTwo)
{
    struct Case { int channels; int soundingChannel; bool invertSecond; bool expectPitch; };
    const Case cases[] = {
        { 1, 0, false, true },   // mono: channel 0
        { 2, -1, false, true },  // the same signal on both channels
        { 2, -1, true, false },  // opposite channels cancel: sound, but no pitch
        { 3, 2, false, false },  // a third channel is ignored (it still opens the gate)
    };

    for (const auto& c : cases)
    {
        Tuner fresh;
        fresh.prepare (48000.0);
        fresh.isActive = true;
        juce::AudioBuffer<float> buffer (c.channels, 512);
        SineSource source;
        juce::AudioBuffer<float> mono (1, 512);

        for (int done = 0; done < 6 * 4096; done += 512)
        {
            source.fill (mono);
            buffer.clear();
            for (int ch = 0; ch < c.channels; ++ch)
                if (c.soundingChannel < 0 || ch == c.soundingChannel)
                    buffer.addFrom (ch, 0, mono, 0, 0, 512, (ch == 1 && c.invertSecond) ? -1.0f : 1.0f);

            fresh.addData (buffer);
            fresh.processPitchIfReady();
        }

        EXPECT_FALSE (fresh.isSilent.load()) << c.channels;
        EXPECT_EQ (fresh.shownPitch.load() > 0.0f, c.expectPitch) << c.channels << " channels";
    }
}

TEST_F (TunerFixture, MuteClearsSoundingBlocksOnly)
{
    prepare (48000.0);
    tuner.muteOutput = true;

    SineSource source;
    source.fill (block);
    tuner.addData (block);
    EXPECT_TRUE (block.hasBeenCleared());
    EXPECT_EQ (block.getMagnitude (0, 0, 512), 0.0f);

    block.clear();
    block.setSample (0, 3, threshold * 0.5f);
    tuner.addData (block);
    EXPECT_EQ (block.getSample (0, 3), threshold * 0.5f);
}

TEST_F (TunerFixture, ConfirmationRules)
{
    struct Case
    {
        const char* name;
        int confirmations;
        float shownBefore;
        std::vector<float> readings;
        float shownAfter;
    };

    const Case cases[] = {
        { "close reading follows the shown pitch at once", 2, 440.0f, { 441.0f }, 441.0f },
        { "far readings need two agreeing", 2, 440.0f, { 466.0f }, 440.0f },
        { "second agreeing reading shows the average", 2, 440.0f, { 466.0f, 467.0f }, 466.5f },
        { "a disagreeing reading restarts the candidate", 2, -1.0f, { 466.0f, 523.0f }, -1.0f },
        { "restarted candidate confirms on its own", 2, -1.0f, { 466.0f, 523.0f, 523.0f }, 523.0f },
        { "0 behaves like 2", 0, -1.0f, { 330.0f, 330.0f }, 330.0f },
        { "0 never shows the first reading", 0, -1.0f, { 330.0f }, -1.0f },
        { "1 behaves like 2", 1, -1.0f, { 330.0f }, -1.0f },
        { "3 needs three", 3, -1.0f, { 330.0f, 330.0f }, -1.0f },
        { "3 shows on the third", 3, -1.0f, { 330.0f, 330.0f, 330.0f }, 330.0f },
        { "a pitchless reading resets the candidate", 2, -1.0f, { 330.0f, -1.0f, 330.0f }, -1.0f },
    };

    for (const auto& c : cases)
    {
        Tuner fresh;
        fresh.prepare (48000.0);
        fresh.confirmationsNeeded = c.confirmations;
        fresh.shownPitch = c.shownBefore;
        for (const float reading : c.readings)
            fresh.applyReading (reading);

        EXPECT_FLOAT_EQ (fresh.shownPitch.load(), c.shownAfter) << c.name;
    }
}

TEST_F (TunerFixture, HoldThroughSilenceThenRelease)
{
    prepare (48000.0);
    tuner.shownPitch = 440.0f;

    // Pitchless frames add 4096 samples each; the shown pitch goes once they reach the hold.
    const int framesToHold = (33600 + 4095) / 4096;
    for (int i = 0; i < framesToHold - 1; ++i)
        tuner.applyReading (-1.0f);
    EXPECT_EQ (tuner.shownPitch.load(), 440.0f);
    tuner.applyReading (-1.0f);
    EXPECT_EQ (tuner.shownPitch.load(), -1.0f);

    // Silent blocks alone make the display pitch -1 at the hold, without any frame.
    tuner.shownPitch = 440.0f;
    tuner.silenceSamples = 0;
    silence (33600 - 512);
    EXPECT_EQ (tuner.getDisplayPitch(), 440.0f);
    silence (512);
    EXPECT_EQ (tuner.getDisplayPitch(), -1.0f);
    EXPECT_EQ (tuner.shownPitch.load(), 440.0f);
}

TEST_F (TunerFixture, SilenceCountSaturates)
{
    prepare (48000.0);
    tuner.silenceSamples = std::numeric_limits<int>::max() - 100;
    silence (512);
    EXPECT_EQ (tuner.silenceSamples.load(), std::numeric_limits<int>::max());
}

TEST_F (TunerFixture, NewNoteAfterSilenceNeedsConfirmationAndStartsAFreshFrame)
{
    prepare (48000.0);
    SineSource low { 110.0 };
    play (low, 6 * 4096);
    ASSERT_NEAR (centsBetween (tuner.shownPitch.load(), 220.0f), 0.0f, 1.0f);

    silence (40000); // past the hold: the low note is released
    ASSERT_EQ (tuner.getDisplayPitch(), -1.0f);
    tuner.applyReading (-1.0f);
    ASSERT_EQ (tuner.shownPitch.load(), -1.0f);

    // The first frame of the new note must be the new note alone, and it is only a candidate.
    SineSource high { 146.832 };
    play (high, 4096 + 512);
    EXPECT_EQ (tuner.shownPitch.load(), -1.0f);
    EXPECT_NEAR (centsBetween (tuner.candidatePitch.load(), 293.664f), 0.0f, 1.0f);

    play (high, 4096);
    EXPECT_NEAR (centsBetween (tuner.shownPitch.load(), 293.664f), 0.0f, 1.0f);
}

TEST_F (TunerFixture, AnalysisAlwaysReadsAWholeFrameWhileTheAudioThreadRuns)
{
    // The audio thread plays bursts of exactly one frame's length, alternating two notes, with a
    // short silence after each: so every frame holds one note only, and the silences keep
    // dropping pending frames while the message thread analyses. A far-away shown pitch is held
    // and nothing new is confirmed, so no burst restarts the frame. A frame torn by a refill
    // during its analysis would read as neither note.
    prepare (48000.0);
    tuner.shownPitch = 1000.0f;
    tuner.confirmationsNeeded = std::numeric_limits<int>::max();
    std::atomic<bool> done { false };
    std::vector<float> readings;
    readings.reserve (8192);

    // Bursts made beforehand keep the audio thread fast, so refills often overlap an analysis.
    juce::AudioBuffer<float> bursts[2] { { 1, Tuner::accumulatorSize }, { 1, Tuner::accumulatorSize } };
    SineSource low { 110.0 }, high { 164.814 };
    low.fill (bursts[0]);
    high.fill (bursts[1]);

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> silence (1, 64);
        for (int note = 0; note < 1000; ++note)
        {
            float* burst = bursts[note % 2].getWritePointer (0);
            for (int start = 0; start < Tuner::accumulatorSize; start += 64)
            {
                juce::AudioBuffer<float> block (&burst, 1, start, 64);
                tuner.addData (block);

                // The first block publishes the last burst's frame: give the analysis time to
                // take it before the next silence.
                if (start == 0)
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
            }
            silence.clear();
            tuner.addData (silence);
        }
        done = true;
    });

    while (! done.load())
    {
        if (tuner.processPitchIfReady())
            readings.push_back (tuner.candidatePitch.load());
        else
            std::this_thread::yield();
    }
    audio.join();

    ASSERT_GT (readings.size(), 10u);
    EXPECT_EQ (tuner.shownPitch.load(), 1000.0f);
    for (const float reading : readings)
    {
        const bool isLow = std::abs (centsBetween (reading, 220.0f)) < 5.0f;
        const bool isHigh = std::abs (centsBetween (reading, 329.628f)) < 5.0f;
        ASSERT_TRUE (isLow || isHigh) << reading;
    }
}
