#pragma once

// The standalone application object: the properties file and the main window.

#include "KX_core/standalone/KorvaneStandaloneFilterWindow.h"

namespace juce
{

class KorvaneStandaloneFilterApp : public JUCEApplication
{
public:
    KorvaneStandaloneFilterApp();
    ~KorvaneStandaloneFilterApp() override;

    const String getApplicationName() override;
    const String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }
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
};

} // namespace juce
