#include "Recorder.h"

Recorder::Recorder()
{
    writerThread.startThread();
}

Recorder::~Recorder()
{
    {
        const juce::ScopedLock lock (writerLock);
        activeWriter.reset();
    }
    writerThread.stopThread (1000);
}

bool Recorder::isRecording() const
{
    return activeWriter != nullptr;
}

void Recorder::addSamples (const float* const* channels, int numSamples)
{
    const juce::ScopedLock lock (writerLock);
    if (activeWriter != nullptr)
        activeWriter->write (channels, numSamples);
}
