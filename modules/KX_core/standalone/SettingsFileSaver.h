#pragma once

#include "KX_core/settings/CheckedPropertiesFile.h"

namespace kx
{
/** Saves the standalone application's settings file a little after each change and, when it
    cannot, tells the settings store where and why, so the player hears of it once in the session
    (JUCE's own delayed save fails in silence). The file is written whole or not at all, never by
    JUCE's own save (open the file with Options::doNotSave and no save delay). */
class SettingsFileSaver : private juce::ChangeListener, private juce::Timer
{
public:
    explicit SettingsFileSaver (CheckedPropertiesFile& fileToSave, int delayMilliseconds = 3500);
    ~SettingsFileSaver() override;

    /** Saves what changed; false, and reported, when the file could not be written. */
    bool saveNow();

    /** A save that failed at quit, when no notice can be shown: kept beside the file (an empty
        file can be made on a full disk; the problem goes in when there is room) for the next
        start to tell. */
    static void keepProblemOfLastQuit (const juce::File& settingsFile, const juce::String& problem);
    static void forgetProblemOfLastQuit (const juce::File& settingsFile);
    /** What the user is told of a save that failed at the last quit, once; empty when none did. */
    static juce::String takeProblemOfLastQuit (const juce::File& settingsFile);

    /** Removes what saves killed half-way left beside the file: ours, and JUCE's
        "<name>_temp<hex>.settings" from earlier versions. Only for the only running instance. */
    static void removeStaleTemporaries (const juce::File& settingsFile);

private:
    juce::Result writeIfNeeded();
    void changeListenerCallback (juce::ChangeBroadcaster*) override { startTimer (delay); }
    void timerCallback() override;

    CheckedPropertiesFile& file;
    const int delay;
};
} // namespace kx
