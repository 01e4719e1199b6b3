#pragma once

#include "KX_core/recorder/TakeWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Records what is played into a 16-bit WAV file. The audio thread hands each block to the
    take's TakeWriter, whose own thread writes it to disk. The audio thread takes no lock: a
    take's writer is withdrawn first and deleted once no block is being queued to it.

    The queue holds several seconds of audio, so a slow disk has time to catch up; a block that
    still finds it full is counted, never dropped silently. A take never mixes sample rates or
    channel counts: a change while recording ends the take where the change happened. */
class Recorder
{
public:
    /** Seconds of audio the writer's queue holds (never fewer than minimumQueueSamples). */
    static constexpr double queueSeconds = 4.0;
    static constexpr int minimumQueueSamples = 32768;

    static const juce::String deviceNotRunningMessage;
    static const juce::String cannotWriteTemporaryFileMessage;
    static const juce::String cannotCreateWavWriterMessage;

    Recorder();
    ~Recorder();

    /** Message thread: opens file (replacing it) and starts a take at the stored rate and
        channel count. Nothing is deleted when the device is not running. */
    juce::Result startRecording (const juce::File& file);
    /** Message thread: ends the take; what is still queued is written and the file closed. */
    void stopRecording();

    /** Audio thread: queues one block. A block with fewer channels than the take repeats its
        last channel; a block without channels is ignored. */
    void addSamples (const float* const* channels, int numChannelsAvailable, int numSamples);
    bool isRecording() const noexcept { return activeWriter.load() != nullptr; }

    /** Prepare step: a rate or channel count other than the running take's ends that take. */
    void setSampleRate (double newSampleRate);
    void setNumChannels (int newNumChannels);
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getNumChannels() const noexcept { return numChannels.load(); }

    /** What the last take went through: the samples the audio thread handed over, those that
        found the queue full, and whether a change of the device's rate or channel count ended
        it. Reset when a take starts. */
    juce::int64 getReceivedSamples() const noexcept { return receivedSamples.load(); }
    juce::int64 getDroppedSamples() const noexcept { return droppedSamples.load(); }
    /** Whether the file refused part of the last take (a full disk); read once the take ended. */
    bool hadWriteFailure() const noexcept { return writeFailed.load(); }
    bool wasEndedByFormatChange() const noexcept { return endedByFormatChange.load(); }
    /** Sample rate and channel count of the running (or last) take. */
    double getTakeSampleRate() const noexcept { return takeSampleRate; }
    int getTakeNumChannels() const noexcept { return takeNumChannels; }

    static int queueSamplesFor (double rate);

private:
    void endTake();

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> numChannels { 1 };
    std::unique_ptr<TakeWriter> takeWriter;
    std::atomic<TakeWriter*> activeWriter { nullptr };
    std::atomic<int> blocksBeingQueued { 0 }; // audio-thread calls inside addSamples now

    std::atomic<juce::int64> receivedSamples { 0 }, droppedSamples { 0 };
    std::atomic<bool> writeFailed { false };
    std::atomic<bool> endedByFormatChange { false };
    double takeSampleRate = 0.0;
    int takeNumChannels = 0;

    JUCE_DECLARE_NON_COPYABLE (Recorder)
};
