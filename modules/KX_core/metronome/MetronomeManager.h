#pragma once

#include "Metronome.h"

#include <juce_events/juce_events.h>

#include <functional>

/** The editor's bridge to the processor's Metronome: forwards the pop-ups' operations and, on a
    60 Hz timer, reports clicks and tempo changes made by the engine itself (trainer, tap
    tempo), and ends a tapping period two seconds after the last tap.
    Without an engine the setters do nothing and the getters give fixed defaults. */
class MetronomeManager : private juce::Timer
{
public:
    static constexpr int timerHz = 60;
    static constexpr int tapIdleTicksLimit = 120; // two seconds at 60 Hz

    MetronomeManager();
    ~MetronomeManager() override;

    void setMetronome (Metronome* engine) noexcept { metronome = engine; }
    Metronome* getMetronome() const noexcept       { return metronome; }

    void startMetronome();
    void stopMetronome();
    bool getIsMetronomePlaying() const;
    void setBpm (int newBpm);
    int getBpm() const;
    void setNumberOfBeats (int newNumberOfBeats);
    int getNumberOfBeats() const;
    void clickTapTempo();
    void switchNotesValue();
    int getNotesValue() const;
    void switchDotAccent (int beat);
    bool getDotAccent (int beat) const;
    void switchChosenSound();
    int getChosenSound() const;
    void setTrainerJumpValue (int newJump);
    int getTrainerJumpValue() const;
    void setTrainerIntervalValue (int newInterval);
    int getTrainerIntervalValue() const;
    void setTrainerIsOn (bool shouldBeOn);
    bool getTrainerIsOn() const;
    void setGainValue (float newGainDb);
    float getGainValue() const;

    /** One tick of the bridge; the timer calls it 60 times a second. */
    void timerCallback() override;

    std::function<void (int beat)> onMetronomeClick = [] (int) {};
    std::function<void (int beat)> onMetronomeClickAccent = [] (int) {};
    std::function<void (int bpm)> onBpmUpdate = [] (int) {};

private:
    Metronome* metronome = nullptr;
    int tapIdleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE (MetronomeManager)
};
