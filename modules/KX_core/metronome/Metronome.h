#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Metronome engine of the standalone application. (Engine behaviour to come: for now it is
    idle and writes no click.) */
class Metronome
{
public:
    Metronome() = default;

    void setup (double newSampleRate, int newBlockSize)
    {
        sampleRate = newSampleRate;
        blockSize = newBlockSize;
    }

    bool getIsTappingTempo() const noexcept { return isTappingTempo.load(); }
    bool getIsPlaying() const noexcept { return isPlaying.load(); }

    /** Audio thread: counts samples between taps while tapping is in progress. */
    void processTapTempo (juce::AudioBuffer<float>&) {}

    /** Audio thread: writes this block's click into a buffer the caller has sized and cleared. */
    void process (juce::AudioBuffer<float>&) {}

private:
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> isTappingTempo { false };
    double sampleRate = 44100.0;
    int blockSize = 512;
};
