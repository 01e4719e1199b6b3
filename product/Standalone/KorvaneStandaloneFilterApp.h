#pragma once

// The standalone application object: the properties file and the main window.

#include "KX_core/standalone/KorvaneStandaloneFilterWindow.h"
#include "KX_core/standalone/QuitAfterSettingsSave.h"
#include "KX_core/standalone/QuitSignalWatcher.h"
#include "KX_core/standalone/SettingsFileSaver.h"
#include "KX_core/standalone/SingleInstanceGuard.h"
#include "KX_core/standalone/StartupSettings.h"

namespace juce
{

class KorvaneStandaloneFilterApp : public JUCEApplication,
                                   private Timer
{
public:
    KorvaneStandaloneFilterApp();
    ~KorvaneStandaloneFilterApp() override;

    const String getApplicationName() override;
    const String getApplicationVersion() override;
    // A second start is turned away by the instance guard, which brings the running window forward.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const String&) override {}
    void systemRequestedQuit() override;

    virtual KorvaneStandaloneFilterWindow* createWindow();

    /** Where the application keeps its settings: one file per user. */
    static PropertiesFile::Options makeStorageOptions (const String& applicationName);
    /** The largest settings file read: it carries the plug-in state in base-64. */
    static constexpr size_t maximumSettingsFileBytes = 32u * 1024u * 1024u;

protected:
    std::unique_ptr<KorvaneStandaloneFilterWindow> mainWindow;

private:
    /** The user's settings, unless the file had to be refused and could not be set aside: then a
        set in memory, so that the file is neither parsed nor written over. */
    PropertySet* openUserSettings();
    /** A last save; a failure goes to the log and, unless the player was told of it as the
        application quit, is told at the next start. */
    void saveSettingsAtQuit();
    /** The window's state into the settings, and saved: what went wrong, or nothing. */
    String saveSettingsBeforeQuit();
    void timerCallback() override;

    static constexpr int keepStateMilliseconds = 1000;

    std::unique_ptr<kx::StartupSettings> startupSettings;
    std::unique_ptr<kx::SettingsFileSaver> settingsSaver;
    std::unique_ptr<kx::QuitSignalWatcher> quitSignalWatcher;
    std::unique_ptr<kx::QuitAfterSettingsSave> quitAfterSave;
    /** The quit under way was asked for by a signal (a session that ends). */
    bool quitBySignal = false;
    std::unique_ptr<kx::SingleInstanceGuard> instanceGuard;

    /** False in a later start, which has asked the running one to come forward. */
    bool claimSingleInstance();
    /** Why the settings file was refused at start-up; told to the user once the window shows. */
    String refusedSettingsMessage;
};

} // namespace juce
