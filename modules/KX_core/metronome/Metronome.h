#pragma once

#include "MetronomeSoundTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Metronome engine of the standalone application: a sample-accurate click with accents, four
    note values, three sound pairs, a volume ramp, a speed trainer and tap tempo.

    The message thread (through MetronomeManager) writes the settings, which are atomics; the
    audio thread applies them at the start of each block. Every sound pair is decoded at
    construction and resampled to the host rate in setup(), so switching sounds on the audio
    thread is only a change of index: process(), addClickTo() and processTapTempo() allocate
    nothing, take no lock and cannot throw. */
class Metronome
{
public:
    static constexpr int numSounds = 3;
    static constexpr int minBeats = 2;
    static constexpr int maxBeats = 13;
    static constexpr int minBpm = 40;
    static constexpr int maxBpm = 300;
    static constexpr int tapHistorySize = 5;
    static constexpr int minTapsForTempo = 2;

    enum NotesValue { quarter, eighth, sixteenth, triplet };

    /** Decodes the table's sounds (message thread); an empty table gives a silent metronome. */
    explicit Metronome (const MetronomeSoundTable& soundTable = {});
    ~Metronome();

    /** Prepare step, never concurrent with the audio-thread calls: resamples every sound to the
        rate and sizes the click buffer of addClickTo() for blocks of up to maxBlockSize. */
    void setup (double newSampleRate, int maxBlockSize);

    /** Audio thread: writes this block's click into a buffer the caller has sized and cleared
        (the whole buffer is the block). The first click after startPlaying() falls on the last
        sample of the first block, or of its first interval when the block is longer. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Audio thread: renders this block's click into the metronome's own buffer and adds it to
        channels 0 and 1 of output, so the caller needs no work buffer of its own. Blocks longer
        than the size given to setup() are rendered in several parts, without allocating. */
    void addClickTo (juce::AudioBuffer<float>& output);

    /** Audio thread, every block while a tapping period runs: counts samples between taps. */
    void processTapTempo (juce::AudioBuffer<float>& buffer);

    // Message thread.
    void startPlaying();
    void stopPlaying();
    void setBpm (int newBpm);
    void setNumberOfBeats (int newNumberOfBeats);
    void switchNotesValue();
    void switchDotAccent (int beat);
    void switchChosenSound();
    void setTrainerJumpValue (int newJump);
    void setTrainerIntervalValue (int newInterval);
    void setTrainerIsOn (bool shouldBeOn);
    void setGainValue (float newGainDb);
    void clickTapTempo();
    void stopTapTempo();

    bool getIsPlaying() const noexcept               { return isPlaying.load(); }
    int getCurrentBeat() const noexcept              { return clickedBeat.load(); }
    int getBpm() const noexcept                      { return bpm.load(); }
    int getNumberOfBeats() const noexcept            { return numberOfBeats.load(); }
    int getNotesValue() const noexcept               { return notesValue.load(); }
    bool getDotAccent (int beat) const noexcept;
    int getChosenSound() const noexcept              { return chosenSound.load(); }
    int getTrainerJumpValue() const noexcept         { return trainerJumpValue.load(); }
    int getTrainerIntervalValue() const noexcept     { return trainerIntervalValue.load(); }
    bool getTrainerIsOn() const noexcept             { return trainerIsOn.load(); }
    float getGainValue() const noexcept              { return gainDb.load(); }
    bool getIsTappingTempo() const noexcept          { return isTappingTempo.load(); }

    // One-shot events for the message thread: each returns its flag and clears it.
    bool getIsCurrentlyClicking() noexcept           { return isCurrentlyClicking.exchange (false); }
    bool getIsCurrentlyClickingAccent() noexcept     { return isCurrentlyClickingAccent.exchange (false); }
    bool getNeedsBpmUpdate() noexcept                { return needsBpmUpdate.exchange (false); }

    /** Whole samples between two clicks and the fraction carried from click to click, as last
        applied by the audio thread (for tests and diagnostics: read them while it is idle). */
    int getIntervalSamples() const noexcept          { return intervalSamples; }
    float getIntervalFraction() const noexcept       { return intervalFraction; }

    /** The sound a pair plays at the host rate (accent or plain click). */
    const juce::AudioBuffer<float>& getPreparedSound (int soundIndex, bool accent) const;

    /** Resamples source by ratio = source rate / target rate with a five-point Lagrange
        interpolator into target, which gets floor(length / ratio) samples and the source's
        channels (its storage is reused when the shape does not change). */
    static void loadResampled (juce::AudioBuffer<float>& target, double ratio, const juce::AudioBuffer<float>& source);

    static constexpr int clicksPerBeat (int notesValue) noexcept
    {
        return notesValue == eighth ? 2 : notesValue == sixteenth ? 4 : notesValue == triplet ? 3 : 1;
    }

private:
    struct Sound
    {
        juce::AudioBuffer<float> source;      // as decoded from its file
        double fileRate = 44100.0;
        juce::AudioBuffer<float> atHostRate;  // what the audio thread plays
    };

    static void decode (Sound& sound, const MetronomeSoundData& data);
    void prepareSounds();
    void updateInterval() noexcept;
    void resetForStart() noexcept;
    void runTrainer() noexcept;
    /** Moves the beat on by one click of the note value in force; true for a beat click, false
        for a sub-click. */
    bool advanceBeat() noexcept;
    void processRun (juce::AudioBuffer<float>& buffer, int runStart, int numSamples, bool starting) noexcept;
    static void continueSound (const juce::AudioBuffer<float>& sound, int& position,
                               juce::AudioBuffer<float>& buffer, int bufferStart, int maxSamples) noexcept;
    static void writeSound (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& sound,
                            int soundStart, int bufferStart, int numSamples) noexcept;
    static float gainFromDb (float dB) noexcept;

    std::array<std::array<Sound, 2>, numSounds> sounds; // [pair][0 click, 1 accent]
    double sampleRate = 44100.0;

    std::atomic<bool> isPlaying { false };
    std::atomic<bool> needsRecalculation { false };
    std::atomic<bool> needsBpmUpdate { false };
    int appliedNotesValue = quarter;
    std::atomic<int> notesValue { quarter };
    std::array<std::atomic<bool>, maxBeats> dotAccents {};
    int appliedBpm = 60;
    int appliedNumberOfBeats = 4;
    std::atomic<int> bpm { 60 };
    std::atomic<int> numberOfBeats { 4 };
    int clickPosition = 0;  // samples of the click sound already played (0 = not started)
    int accentPosition = 0; // the same for the accent sound
    int intervalSamples = 0;
    float intervalFraction = 0.0f;
    int samplesSinceClick = 0;
    float fractionAccumulator = 0.0f;
    int appliedSound = 0;
    std::atomic<int> chosenSound { 0 };
    std::atomic<int> trainerJumpValue { 10 };
    std::atomic<int> trainerIntervalValue { 1 };
    std::atomic<bool> trainerIsOn { false };
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> targetGainDb { 0.0f };
    float previousGainDb = 0.0f;
    std::atomic<int> currentBeat { 0 };
    std::atomic<int> clickedBeat { 0 };
    std::atomic<int> trainerBarCount { 0 };
    std::atomic<int> trainerClickCount { 0 };
    int clickOffset = 0;
    bool clickCarried = false;
    std::atomic<bool> startPending { false };

    std::array<int, tapHistorySize> tapIntervals {}; // samples, newest first
    int tapAverageCount = 1;
    int samplesSinceTap = 0;
    bool tapTiming = false;
    std::atomic<int> tapCount { 0 };
    std::atomic<bool> isTappingTempo { false };
    std::atomic<bool> tapPending { false };
    std::atomic<bool> tapRestartPending { false };

    std::array<int, 4> subdivisionCounters {}; // indexed by note value; quarter's is unused
    std::atomic<bool> soundReloaded { false };
    std::atomic<bool> isCurrentlyClicking { false };
    std::atomic<bool> isCurrentlyClickingAccent { false };

    juce::AudioBuffer<float> clickBuffer; // addClickTo()'s block, sized in setup()
    int clickBufferCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE (Metronome)
};
