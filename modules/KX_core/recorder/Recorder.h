#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Records what is played into an audio file on a background writer thread.
    (Recording to come: for now it owns its writer thread and never records.) */
class Recorder
{
public:
    Recorder();
    ~Recorder();

    bool isRecording() const;

    /** Audio thread: hands samples to the writer while a recording runs. */
    void addSamples (const float* const* channels, int numSamples);

    void setSampleRate (double newSampleRate) { sampleRate = newSampleRate; }
    void setNumChannels (int newNumChannels) { numChannels = newNumChannels; }

private:
    juce::TimeSliceThread writerThread { "Recording Thread" };
    juce::CriticalSection writerLock;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> activeWriter;
    double sampleRate = 44100.0;
    int numChannels = 1;

    JUCE_DECLARE_NON_COPYABLE (Recorder)
};
