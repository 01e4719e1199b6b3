#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Writes one take to its file on a thread of its own ("Recording Thread"). The audio thread
    queues blocks into a lock-free FIFO and never waits: the writing thread is not woken for each
    block (which takes a lock) but looks every few milliseconds. What is still queued when the
    take ends is written before the file is closed. */
class TakeWriter : private juce::Thread
{
public:
    /** Takes the writer, whose channel count the take has, and the file stream it owns, and
        starts writing. A write the file refuses (a full disk), up to the last buffered bytes
        written at the end, sets writeFailed. */
    TakeWriter (std::unique_ptr<juce::AudioFormatWriter> writerToUse, juce::FileOutputStream& writersStream, int queueSamples,
                std::atomic<bool>& writeFailed);
    /** Writes what is queued, then closes the file. */
    ~TakeWriter() override;

    /** Audio thread: queues the first numChannels channels of the block (as many as the take
        has); false, with nothing queued, when the queue has no room for the whole block. */
    bool write (const float* const* channels, int numSamples) noexcept;

private:
    void run() override;
    void writeQueued();

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream& stream;
    juce::AudioBuffer<float> queue;
    juce::AbstractFifo fifo;
    std::atomic<bool>& failed;

    JUCE_DECLARE_NON_COPYABLE (TakeWriter)
};
