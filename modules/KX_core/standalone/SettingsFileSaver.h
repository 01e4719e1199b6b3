#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kx
{
/** Saves the standalone application's settings file a little after each change and, when it
    cannot, tells the settings store where and why, so the player hears of it once in the session
    (JUCE's own delayed save fails in silence). The file is written whole or not at all, never by
    JUCE's own save (open the file with Options::doNotSave and no save delay). */
class SettingsFileSaver : private juce::ChangeListener, private juce::Timer
{
public:
    explicit SettingsFileSaver (juce::PropertiesFile& fileToSave, int delayMilliseconds = 3500);
    ~SettingsFileSaver() override;

    /** Saves what changed; false, and reported, when the file could not be written. */
    bool saveNow();

private:
    juce::Result writeIfNeeded();
    void changeListenerCallback (juce::ChangeBroadcaster*) override { startTimer (delay); }
    void timerCallback() override;

    juce::PropertiesFile& file;
    const int delay;
};
} // namespace kx
