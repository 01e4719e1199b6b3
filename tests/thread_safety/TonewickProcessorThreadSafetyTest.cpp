// Changes parameters, saves and loads states and chooses cabinets and impulse-response files on
// the message thread while another thread plays blocks through TonewickProcessor, the way a host
// and the editor do. Built and run under ThreadSanitizer in CI
// (build-tsan), where any data race between the two threads fails it; in
// other builds it checks that the audio stays finite while the host does all this.

#include <gtest/gtest.h>

#include "TonewickProcessor.h"
#include "common/ProcessorTestSupport.h"
#include "common/TestWavImages.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using test_support::stateOf;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int blocksToPlay = 500;

const juce::Array<juce::AudioProcessorParameter*>& parametersOf (juce::AudioProcessor& processor)
{
    return processor.getParameters();
}

/** Plays blocks of noise on a thread of its own, as JUCE's plug-in wrappers call a processor:
    under its callback lock, with silence while it is suspended. Plays at least blocksToPlay
    blocks, and on until stopped, so the message thread's work always overlaps with playing
    whichever of the two is faster. */
class AudioThread
{
public:
    explicit AudioThread (TonewickProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop();
    }

    void stop()
    {
        keepPlaying = false;
        if (thread.joinable())
            thread.join();
    }

    bool finished() const { return blocksPlayed.load() >= blocksToPlay; }
    int nonFiniteBlocks() const { return badBlocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (int block = 0; block < blocksToPlay || keepPlaying.load(); ++block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, noise (rng));

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.setNonRealtime (false);

                if (processor.isSuspended())
                {
                    buffer.clear();
                }
                else
                {
                    processor.processBlock (buffer, midi);
                }
            }

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                    {
                        ++badBlocks;
                        c = buffer.getNumChannels();
                        break;
                    }

            ++blocksPlayed;
        }
    }

    TonewickProcessor& processor;
    std::atomic<int> blocksPlayed { 0 }, badBlocks { 0 };
    std::atomic<bool> keepPlaying { true };
    std::thread thread;
};

/** Lets the message thread's timers (meters, channel configuration) run alongside the audio. */
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST (TonewickProcessorThreadSafety, ParameterChangesOnTheMessageThreadWhileAudioPlays)
{
    TonewickProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    int rounds = 0;

    AudioThread audio (processor);

    while (! audio.finished() || rounds < 20)
    {
        for (auto* parameter : parametersOf (processor))
            parameter->setValueNotifyingHost (unit (rng));

        pumpMessages (1);
        ++rounds;
    }

    audio.stop();
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);
    EXPECT_GE (rounds, 20);
}

TEST (TonewickProcessorThreadSafety, StateSavesAndLoadsOnTheMessageThreadWhileAudioPlays)
{
    TonewickProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    // Two states to switch between: the defaults in stereo, and changed settings in mono mode.
    // Each load changes the input mode, so each rewires the chain while the audio plays.
    processor.setMonoOn (false);
    const auto defaults = stateOf (processor);
    std::mt19937 rng (13);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* parameter : parametersOf (processor))
        parameter->setValueNotifyingHost (unit (rng));
    processor.setMonoOn (true);
    processor.setUltraQualityOn (false);
    const auto changed = stateOf (processor);
    processor.setStateInformation (defaults.getData(), (int) defaults.getSize());

    int loads = 0;
    AudioThread audio (processor);

    while (! audio.finished() || loads < 6)
    {
        const auto& next = loads % 2 == 0 ? changed : defaults;
        processor.setStateInformation (next.getData(), (int) next.getSize());
        ++loads;

        // Hosts also save while they play (autosave).
        EXPECT_GT (stateOf (processor).getSize(), 0u);

        parametersOf (processor)[loads % parametersOf (processor).size()]->setValueNotifyingHost (unit (rng));
        pumpMessages (2);
    }

    audio.stop();
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);
    EXPECT_GE (loads, 6);
    EXPECT_FALSE (processor.isSuspended());
}

TEST (TonewickProcessorThreadSafety, CabinetChoicesAndResponseFilesOnTheMessageThreadWhileAudioPlays)
{
    // A short decaying response, as a user's file.
    std::vector<float> response (4800);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = ((i * 7919) % 13 - 6.0f) / 6.0f * std::exp (-(float) i / 480.0f);

    const juce::TemporaryFile file (".wav");
    const auto image = test_support::makeWavImage ({ response }, sampleRate);
    ASSERT_TRUE (file.getFile().replaceWithData (image.getData(), image.getSize()));

    TonewickProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    int choices = 0;
    AudioThread audio (processor);

    while (! audio.finished() || choices < 12)
    {
        // As the editor's cabinet menu does: store the choice, tell the processor; every third
        // time the user loads a file instead.
        if (choices % 3 == 2)
        {
            EXPECT_TRUE (processor.setCustomIRPath (file.getFile().getFullPathName()));
        }
        else
        {
            const auto index = choices % 5;
            processor.cabIrValue = index;
            processor.onCabSelectionChanged (index);
        }

        ++choices;
        pumpMessages (2);
    }

    audio.stop();
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);
}

TEST (TonewickProcessorThreadSafety, TakesStartAndEndOnTheMessageThreadWhileAudioPlays)
{
    TonewickProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.recorder.setSampleRate (sampleRate); // as the standalone application's device does
    juce::TemporaryFile take (".wav");

    int takes = 0;
    AudioThread audio (processor);

    // Each end withdraws the writer from under blocks being queued to it, then deletes it.
    while (! audio.finished() || takes < 20)
    {
        ASSERT_TRUE (processor.recorder.startRecording (take.getFile()).wasOk());
        pumpMessages (2);
        processor.recorder.stopRecording();
        ++takes;
    }

    audio.stop();
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (take.getFile().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, sampleRate);
    EXPECT_EQ (reader->numChannels, 2u);
}
