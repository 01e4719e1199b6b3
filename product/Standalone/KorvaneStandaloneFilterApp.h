#pragma once

// The standalone application object: the properties file and the main window.

#include "KX_core/standalone/KorvaneStandaloneFilterWindow.h"
#include "KX_core/standalone/SingleInstanceGuard.h"

namespace juce
{

class KorvaneStandaloneFilterApp : public JUCEApplication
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

protected:
    ApplicationProperties appProperties;
    std::unique_ptr<KorvaneStandaloneFilterWindow> mainWindow;

private:
    class QuitSignalWatcher;
    std::unique_ptr<QuitSignalWatcher> quitSignalWatcher;
    std::unique_ptr<kx::SingleInstanceGuard> instanceGuard;

    /** False in a later start, which has asked the running one to come forward. */
    bool claimSingleInstance();
};

} // namespace juce
