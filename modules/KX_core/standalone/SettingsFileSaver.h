#pragma once

#include "KX_core/settings/CheckedPropertiesFile.h"

namespace kx
{
/** Saves the standalone application's settings file a little after each change and, when it
    cannot, tells the settings store where and why, so the player hears of it once in the session
    (JUCE's own delayed save fails in silence). */
class SettingsFileSaver : private juce::ChangeListener, private juce::Timer
{
public:
    explicit SettingsFileSaver (CheckedPropertiesFile& fileToSave, int delayMilliseconds = 3500);
    ~SettingsFileSaver() override;

    /** Saves what changed; false, and reported, when the file could not be written. */
    bool saveNow();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { startTimer (delay); }
    void timerCallback() override;

    CheckedPropertiesFile& file;
    const int delay;
};
} // namespace kx
