#pragma once

#include "PitchMPM.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** Chromatic tuner engine. The audio thread gathers the input into analysis frames (addData);
    the message thread detects the pitch of a ready frame and decides, with a level gate, a hold
    through silence and a confirmation count, which pitch the display shows.

    The pitch values it produces are one octave above the played note: the frame keeps every
    second input sample while the detector is given the full host rate. Note names and cents
    are the same an octave up, and the display relies on this.

    Threads meet only through atomics. The frame is handed over through frameState: the audio
    thread writes the frame only while it is empty, the message thread claims a ready frame
    before reading it, and a frame that is being analysed is never dropped, cleared or refilled
    underneath the analysis. */
class Tuner
{
public:
    static constexpr int accumulatorSize = 4096;
    static constexpr int frameSize = accumulatorSize / 2;

    Tuner();

    /** Called by the owner when it prepares (not concurrently with addData). */
    void prepare (double newSampleRate);

    /** Audio thread, once per processed block, before any gain. Allocates nothing, takes no
        lock. Clears the buffer when muteOutput is on and the block is above the level gate. */
    void addData (juce::AudioBuffer<float>& buffer);

    /** Message thread: analyses a ready frame and applies the confirmation rules.
        Returns false when no frame was ready (then nothing changes). */
    bool processPitchIfReady();

    /** Message thread: applies one reading of the detector (-1 = no pitch) to the confirmation
        rules; processPitchIfReady() calls it for every frame. */
    void applyReading (float pitch);

    /** Message thread: the pitch for the display, or -1 once the hold through silence ran out. */
    float getDisplayPitch() const noexcept;

    /** True while a frame waits for (or is in) analysis. */
    bool isFrameReady() const noexcept { return frameState.load() != frameEmpty; }

    float referencePitch = 440.0f;
    PitchMPM pitchDetector { frameSize, 44100.0f };
    std::atomic<bool> isSilent { true };
    std::atomic<bool> isActive { false };
    std::atomic<bool> muteOutput { false };
    float levelThreshold = 0.00025118864f; // 10^-3.6, -72 dBFS
    float sampleRate = 48000.0f;
    std::atomic<float> shownPitch { -1.0f };
    float holdSeconds = 0.7f;
    std::atomic<int> silenceSamples { 0 };
    std::atomic<int> holdSamples { 0 };
    std::atomic<float> candidatePitch { -1.0f };
    std::atomic<int> candidateCount { 0 };
    int confirmationsNeeded = 2;

private:
    enum FrameState
    {
        frameEmpty,       // the audio thread may write the frame
        frameReady,       // complete, waiting for the message thread
        frameInAnalysis   // the message thread is reading it
    };

    static void addSilence (std::atomic<int>& counter, int samples) noexcept;
    static float centsBetween (float a, float b) noexcept;
    void publishFrame() noexcept;
    void resetCandidate() noexcept;

    std::array<float, accumulatorSize> accumulator {};
    int writeIndex = 0;
    juce::AudioBuffer<float> frame { 1, frameSize };
    std::atomic<int> frameState { frameEmpty };

    // Bumped by the audio thread whenever a new note starts after silence; a reading taken from
    // a frame gathered before that point is stale and is not applied.
    std::atomic<std::uint32_t> noteStarts { 0 };
    std::uint32_t noteStartsSeen = 0;

    JUCE_DECLARE_NON_COPYABLE (Tuner)
};
