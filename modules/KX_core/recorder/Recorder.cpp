#include "Recorder.h"

#include <thread>

const juce::String Recorder::deviceNotRunningMessage {
    "Couldn't start recording. The audio device isn't running - another app may be using your audio interface. "
    "Free the device (or check the audio settings) and try again."
};
const juce::String Recorder::cannotWriteTemporaryFileMessage { "Couldn't start recording - the temporary recording file couldn't be written" };
const juce::String Recorder::cannotCreateWavWriterMessage { "Couldn't initialise the WAV recorder." };

Recorder::Recorder() = default;

Recorder::~Recorder()
{
    endTake();
}

int Recorder::queueSamplesFor (double rate)
{
    return juce::jmax (minimumQueueSamples, (int) std::ceil (rate * queueSeconds));
}

void Recorder::endTake()
{
    activeWriter.store (nullptr);

    // A block that took the writer before it was withdrawn is queued to it first (a copy into
    // the queue, microseconds); later blocks find no writer.
    while (blocksBeingQueued.load() != 0)
        std::this_thread::yield();

    // Only now, with the audio thread unable to reach it: writes the queue and closes the file.
    takeWriter.reset();
}

juce::Result Recorder::startRecording (const juce::File& file)
{
    // The device check comes first: a failed start must not delete a take that is still wanted.
    const double rate = sampleRate.load();
    if (rate <= 0.0)
        return juce::Result::fail (deviceNotRunningMessage);

    endTake();

    // The file is emptied, not deleted: a lock held on it (the take's owner) stays on it.
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);

    if (stream->failedToOpen())
    {
        const auto reason = stream->getStatus().getErrorMessage().trim();
        juce::Logger::writeToLog ("Recorder: couldn't open " + file.getFullPathName() + " - "
                                  + (reason.isEmpty() ? juce::String ("unknown error") : reason));
        return juce::Result::fail (cannotWriteTemporaryFileMessage + (reason.isEmpty() ? juce::String() : " (" + reason + ")"));
    }

    if (! stream->setPosition (0) || stream->truncate().failed())
        return juce::Result::fail (cannotWriteTemporaryFileMessage);

    const int channels = juce::jlimit (1, 2, numChannels.load());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail (cannotCreateWavWriterMessage);

    auto& writersStream = *stream.release(); // the writer owns it now

    receivedSamples.store (0);
    droppedSamples.store (0);
    writeFailed.store (false);
    endedByFormatChange.store (false);
    takeSampleRate = rate;
    takeNumChannels = channels;
    takeWriter = std::make_unique<TakeWriter> (std::move (writer), writersStream, queueSamplesFor (rate), writeFailed);

    activeWriter.store (takeWriter.get());
    return juce::Result::ok();
}

void Recorder::stopRecording()
{
    endTake();
}

void Recorder::addSamples (const float* const* channels, int numChannelsAvailable, int numSamples)
{
    if (channels == nullptr || numChannelsAvailable <= 0 || numSamples <= 0)
        return;

    // Counted in before the writer is read: endTake, which withdraws the writer before it reads
    // the count, then waits for this block (both sequentially consistent).
    blocksBeingQueued.fetch_add (1);

    if (auto* writer = activeWriter.load())
    {
        // The writer reads as many channels as the take has.
        const float* block[2] = { channels[0], channels[juce::jmin (1, numChannelsAvailable - 1)] };
        receivedSamples.fetch_add (numSamples, std::memory_order_relaxed);

        if (! writer->write (block, numSamples))
            droppedSamples.fetch_add (numSamples);
    }

    blocksBeingQueued.fetch_sub (1);
}

void Recorder::setSampleRate (double newSampleRate)
{
    if (isRecording() && newSampleRate != takeSampleRate)
    {
        endTake();
        endedByFormatChange.store (true);
    }

    sampleRate.store (newSampleRate);
}

void Recorder::setNumChannels (int newNumChannels)
{
    if (isRecording() && juce::jlimit (1, 2, newNumChannels) != takeNumChannels)
    {
        endTake();
        endedByFormatChange.store (true);
    }

    numChannels.store (newNumChannels);
}
