#include "TakeWriter.h"

namespace
{
constexpr int lookEveryMilliseconds = 10;
}

TakeWriter::TakeWriter (std::unique_ptr<juce::AudioFormatWriter> writerToUse, juce::FileOutputStream& writersStream,
                        int queueSamples, std::atomic<bool>& writeFailed)
    : juce::Thread ("Recording Thread"),
      writer (std::move (writerToUse)),
      stream (writersStream),
      queue ((int) writer->getNumChannels(), queueSamples + 1), // the FIFO keeps one slot free
      fifo (queueSamples + 1),
      failed (writeFailed)
{
    queue.clear();
    startThread();
}

TakeWriter::~TakeWriter()
{
    // However long a slow disk takes: a thread stopped by force could leave the file half written.
    stopThread (-1);
    writeQueued();

    // The last buffered bytes reach the disk only here, and JUCE's stream does not report a short
    // write: the file must now hold everything the take wrote.
    if (! writer->flush() || stream.getStatus().failed() || stream.getFile().getSize() < stream.getPosition())
        failed.store (true);
}

bool TakeWriter::write (const float* const* channels, int numSamples) noexcept
{
    if (numSamples > fifo.getFreeSpace())
        return false;

    const auto scope = fifo.write (numSamples);

    for (int channel = 0; channel < queue.getNumChannels(); ++channel)
    {
        if (scope.blockSize1 > 0)
            queue.copyFrom (channel, scope.startIndex1, channels[channel], scope.blockSize1);
        if (scope.blockSize2 > 0)
            queue.copyFrom (channel, scope.startIndex2, channels[channel] + scope.blockSize1, scope.blockSize2);
    }

    return true;
}

void TakeWriter::run()
{
    while (! threadShouldExit())
    {
        writeQueued();
        wait (lookEveryMilliseconds);
    }
}

void TakeWriter::writeQueued()
{
    const auto scope = fifo.read (fifo.getNumReady());

    if (scope.blockSize1 > 0 && ! writer->writeFromAudioSampleBuffer (queue, scope.startIndex1, scope.blockSize1))
        failed.store (true);
    if (scope.blockSize2 > 0 && ! writer->writeFromAudioSampleBuffer (queue, scope.startIndex2, scope.blockSize2))
        failed.store (true);
}
