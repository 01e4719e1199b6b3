#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Chromatic tuner engine: gathers the input on the audio thread, detects its pitch on the
    message thread. (Engine behaviour to come: for now it only keeps its settings.) */
class Tuner
{
public:
    Tuner() = default;

    /** Called by the processor when it prepares: rate in Hz. */
    void prepare (double newSampleRate)
    {
        sampleRate = (float) newSampleRate;
        holdSamples = (int) (newSampleRate * (double) holdSeconds);
    }

    /** Audio thread: takes one block of the input, before any gain. Allocates nothing. */
    void addData (juce::AudioBuffer<float>&) {}

    /** Message thread: analyses a ready frame. */
    void processPitchIfReady() {}

    float referencePitch = 440.0f;
    std::atomic<bool> isActive { false };
    std::atomic<bool> muteOutput { false };
    float sampleRate = 48000.0f;
    float holdSeconds = 0.7f;
    int holdSamples = 0;
    float shownPitch = -1.0f;
    int confirmationsNeeded = 2;
};
