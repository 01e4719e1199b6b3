/*
 * Forwards user operations to a borrowed engine and polls that engine from a timer, turning its
 * one-shot flags into callbacks. Each call checks the engine pointer first, so the object works
 * before an engine is set or after it is set back to null. A tick handles clicks, then the tapping
 * timeout, then tempo changes. The idle-tick count is shared by taps, which reset it, and ticks,
 * which advance it.
 */
#include "MetronomeManager.h"

MetronomeManager::MetronomeManager()
{
    startTimerHz (timerHz);
}

MetronomeManager::~MetronomeManager()
{
    // Members are destroyed before the Timer base, so ticks must end here, while the callbacks
    // still exist.
    stopTimer();
}

void MetronomeManager::startMetronome()                 { if (metronome != nullptr) metronome->startPlaying(); }
void MetronomeManager::stopMetronome()                  { if (metronome != nullptr) metronome->stopPlaying(); }
bool MetronomeManager::getIsMetronomePlaying() const    { return metronome != nullptr && metronome->getIsPlaying(); }
void MetronomeManager::setBpm (int newBpm)              { if (metronome != nullptr) metronome->setBpm (newBpm); }
// The fallback of 120 differs from the engine's initial 60, so a getter's value can change once an
// engine is set.
int MetronomeManager::getBpm() const                    { return metronome != nullptr ? metronome->getBpm() : 120; }
void MetronomeManager::setNumberOfBeats (int n)         { if (metronome != nullptr) metronome->setNumberOfBeats (n); }
int MetronomeManager::getNumberOfBeats() const          { return metronome != nullptr ? metronome->getNumberOfBeats() : 4; }
void MetronomeManager::switchNotesValue()               { if (metronome != nullptr) metronome->switchNotesValue(); }
int MetronomeManager::getNotesValue() const             { return metronome != nullptr ? metronome->getNotesValue() : 0; }
void MetronomeManager::switchDotAccent (int beat)       { if (metronome != nullptr) metronome->switchDotAccent (beat); }
bool MetronomeManager::getDotAccent (int beat) const    { return metronome != nullptr && metronome->getDotAccent (beat); }
void MetronomeManager::switchChosenSound()              { if (metronome != nullptr) metronome->switchChosenSound(); }
int MetronomeManager::getChosenSound() const            { return metronome != nullptr ? metronome->getChosenSound() : 0; }
void MetronomeManager::setTrainerJumpValue (int v)      { if (metronome != nullptr) metronome->setTrainerJumpValue (v); }
int MetronomeManager::getTrainerJumpValue() const       { return metronome != nullptr ? metronome->getTrainerJumpValue() : 2; }
void MetronomeManager::setTrainerIntervalValue (int v)  { if (metronome != nullptr) metronome->setTrainerIntervalValue (v); }
int MetronomeManager::getTrainerIntervalValue() const   { return metronome != nullptr ? metronome->getTrainerIntervalValue() : 2; }
void MetronomeManager::setTrainerIsOn (bool on)         { if (metronome != nullptr) metronome->setTrainerIsOn (on); }
bool MetronomeManager::getTrainerIsOn() const           { return metronome != nullptr && metronome->getTrainerIsOn(); }
void MetronomeManager::setGainValue (float dB)          { if (metronome != nullptr) metronome->setGainValue (dB); }
float MetronomeManager::getGainValue() const            { return metronome != nullptr ? metronome->getGainValue() : 0.0f; }

void MetronomeManager::clickTapTempo()
{
    tapIdleTicks = 0;
    if (metronome != nullptr)
        metronome->clickTapTempo();
}

void MetronomeManager::timerCallback()
{
    if (metronome == nullptr)
        return;

    if (metronome->getIsPlaying())
    {
        // Reading the flag clears it, so several clicks between two ticks give one callback, with
        // the beat as it stands now.
        if (metronome->getIsCurrentlyClicking())
            onMetronomeClick (metronome->getCurrentBeat());

        if (metronome->getIsCurrentlyClickingAccent())
            onMetronomeClickAccent (metronome->getCurrentBeat());
    }

    if (metronome->getIsTappingTempo())
    {
        // The old count is compared: after a tap resets it to 0, the 120th tick sees 119 and ends
        // the period, 120 / 60 = 2 seconds.
        if (tapIdleTicks++ >= tapIdleTicksLimit - 1)
        {
            metronome->stopTapTempo();
            tapIdleTicks = 0;
        }
    }

    // Kept outside the playing check because tapping can change the tempo while the metronome is
    // stopped.
    if (metronome->getNeedsBpmUpdate())
        onBpmUpdate (metronome->getBpm());
}
