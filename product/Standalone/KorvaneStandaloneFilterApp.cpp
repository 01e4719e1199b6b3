#include "KorvaneStandaloneFilterApp.h"

#include "StandaloneAudioSettingsDialog.h"
#include "KX_core/settings/SettingsManager.h"
#include "WindowRaiser.h"

#include "KX_core/settings/FileKind.h"
#include "KX_core/standalone/QuitSignalWatcher.h"
#include "KX_core/standalone/SettingsFileSaver.h"

namespace juce
{
KorvaneStandaloneFilterApp::KorvaneStandaloneFilterApp()
{
    PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_Standalone;
}

KorvaneStandaloneFilterApp::~KorvaneStandaloneFilterApp() = default;

const String KorvaneStandaloneFilterApp::getApplicationName()
{
    return "Tonewick - Gemel";
}

const String KorvaneStandaloneFilterApp::getApplicationVersion()
{
    return "1.0.213";
}

PropertiesFile::Options KorvaneStandaloneFilterApp::makeStorageOptions (const String& applicationName)
{
    PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = URL ("Korvane Digital").getChildURL (applicationName).toString (false);
   #if JUCE_LINUX || JUCE_BSD
    // JUCE puts a relative folder straight into the home folder here; keep it with the user's
    // other application settings instead.
    options.folderName = "~/.config/" + options.folderName;
   #endif
    // Written by the settings saver alone, whole or not at all: JUCE's own save renames a file
    // over the old one even when the disk took only part of it.
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    return options;
}

PropertySet* KorvaneStandaloneFilterApp::openUserSettings()
{
    // A file that would not be read is set aside before anything reads it: it would start from
    // the defaults, and be written over at the next save. The properties file is saved a little
    // after each change by a saver that reports failures.
    startupSettings = std::make_unique<kx::StartupSettings> (makeStorageOptions (getApplicationName()), maximumSettingsFileBytes);
    refusedSettingsMessage = startupSettings->getRefusal();

    if (auto* file = startupSettings->getFile())
        settingsSaver = std::make_unique<kx::SettingsFileSaver> (*file);

    return &startupSettings->getSettings();
}

KorvaneStandaloneFilterWindow* KorvaneStandaloneFilterApp::createWindow()
{
    return new KorvaneStandaloneFilterWindow (getApplicationName(),
                                              LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId),
                                              openUserSettings(), false, {}, nullptr, {}, false, true);
}

bool KorvaneStandaloneFilterApp::claimSingleInstance()
{
    const auto settingsFolder = makeStorageOptions (getApplicationName()).getDefaultFile().getParentDirectory();
    instanceGuard = std::make_unique<kx::SingleInstanceGuard> (
        kx::SingleInstanceGuard::makeName (getApplicationName(), settingsFolder, SystemStats::getEnvironmentVariable ("DISPLAY", {})));

    if (! instanceGuard->isFirstInstance())
    {
        // Nobody answering means the first one is just ending: this start goes ahead.
        const auto answered = instanceGuard->askFirstInstanceToShow();
        instanceGuard = nullptr;
        return ! answered;
    }

    instanceGuard->onAnotherStart = [this] {
        if (mainWindow != nullptr)
        {
            mainWindow->setVisible (true);
            mainWindow->setMinimised (false);
            mainWindow->toFront (true);

            if (auto* peer = mainWindow->getPeer())
                raiseX11Window (peer->getNativeHandle());
        }
    };
    return true;
}

void KorvaneStandaloneFilterApp::initialise (const String&)
{
    // First of all: a session that ends while the device and the window are still opening
    // (the JACK ports are up long before the window) quits like any other, state written.
    quitSignalWatcher = std::make_unique<kx::QuitSignalWatcher> ([this] {
        quitBySignal = true;
        systemRequestedQuit();
    });

    if (! claimSingleInstance())
    {
        quit();
        return;
    }

    // The window's state (the pedals, the devices) is written as it changes and at quit: a file
    // that cannot be written is said on the settings page now, not lost in silence. Something
    // other than a file in its place is told once, by the refusal below.
    // (Its path only: the file is parsed once it was checked, when the window opens it.)
    const auto settingsFile = makeStorageOptions (getApplicationName()).getDefaultFile();
    {
        if (const auto reason = kx::describeWhyNotWritable (settingsFile);
            reason.isNotEmpty() && kx::describeNonRegularFile (settingsFile).isEmpty())
            SettingsManager::getInstance()->reportUnwritableFile (settingsFile, reason);
    }

    // This is the only instance: whatever a save killed half-way left beside the file is stale.
    kx::SettingsFileSaver::removeStaleTemporaries (settingsFile);
    const auto lastQuitProblem = kx::SettingsFileSaver::takeProblemOfLastQuit (settingsFile);

    mainWindow.reset (createWindow());

    // Until the editor offers its own settings window, the Options menu and the band's button
    // open the device selector in a dialog of its own.
    auto* holder = mainWindow->getPluginHolder();
    holder->onShowFallbackAudioSettings = [holder] { showStandaloneAudioSettingsDialog (*holder); };

    mainWindow->showInPlace();

    // A quit saves the settings first, and says so, while the window is there, when it cannot.
    quitAfterSave = std::make_unique<kx::QuitAfterSettingsSave> ([this] { return saveSettingsBeforeQuit(); },
                                                                  [] { JUCEApplicationBase::quit(); });

    // What could not be read or saved is told in one message, headed by the first of them.
    String title;
    StringArray problems;
    const auto tell = [&title, &problems] (const String& heading, const String& problem)
    {
        if (problem.isEmpty())
            return;

        if (title.isEmpty())
            title = heading;

        problems.add (problem);
    };

    tell (TRANS ("Settings not read"), refusedSettingsMessage);
    tell (TRANS ("Saved sound not read"), holder->getRefusedSavedStateMessage());
    tell (TRANS ("Settings not saved"), lastQuitProblem);

    if (! problems.isEmpty())
        AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, title, problems.joinIntoString ("\n\n"));

    startTimer (keepStateMilliseconds);
}

void KorvaneStandaloneFilterApp::timerCallback()
{
    // The pedals, the input's mute and the devices go into the settings as they change, so the
    // saver writes them then (and a failure can be told) rather than only at quit.
    if (mainWindow == nullptr)
        return;

    if (auto* holder = mainWindow->getPluginHolder(); holder != nullptr && ! holder->isAudioStopped())
    {
        holder->savePluginState();
        holder->saveAudioDeviceState();
    }
}

void KorvaneStandaloneFilterApp::shutdown()
{
    stopTimer();
    quitSignalWatcher = nullptr;
    instanceGuard = nullptr;

    // The settings are on disk and the audio device is closed before the window, the editor and
    // the processor go: nothing torn down below can still be reached from an audio callback.
    if (mainWindow != nullptr)
        mainWindow->storeStateAndStopAudio();

    saveSettingsAtQuit();
    mainWindow = nullptr;
    saveSettingsAtQuit();
    settingsSaver = nullptr;
}

void KorvaneStandaloneFilterApp::saveSettingsAtQuit()
{
    if (settingsSaver == nullptr)
        return;

    const auto file = startupSettings->getFile()->getFile();

    if (settingsSaver->saveNow())
    {
        kx::SettingsFileSaver::forgetProblemOfLastQuit (file);
        return;
    }

    // Too late for a notice: the log keeps it, and the next start tells it, unless the player
    // answered the notice the quit showed.
    const auto problem = SettingsManager::getInstance()->describeSaveProblem();
    Logger::writeToLog ("Error: " + problem);

    if (quitAfterSave != nullptr && quitAfterSave->wasTold())
        kx::SettingsFileSaver::forgetProblemOfLastQuit (file);
    else
        kx::SettingsFileSaver::keepProblemOfLastQuit (file, problem);
}

String KorvaneStandaloneFilterApp::saveSettingsBeforeQuit()
{
    if (settingsSaver == nullptr)
        return {};

    if (mainWindow != nullptr)
        mainWindow->storeStateInSettings();

    return settingsSaver->saveNow() ? String() : SettingsManager::getInstance()->describeSaveProblem();
}

void KorvaneStandaloneFilterApp::systemRequestedQuit()
{
    const auto bySignal = std::exchange (quitBySignal, false);

    // The notice that the settings could not be saved is up: it has the answer (or the signal).
    if (quitAfterSave != nullptr && quitAfterSave->isAsking())
    {
        quitAfterSave->request (mainWindow.get(), bySignal);
        return;
    }

    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        Timer::callAfterDelay (100, [bySignal] {
            if (auto* app = dynamic_cast<KorvaneStandaloneFilterApp*> (JUCEApplicationBase::getInstance()))
            {
                app->quitBySignal = app->quitBySignal || bySignal;
                app->systemRequestedQuit();
            }
        });
    }
    else if (quitAfterSave != nullptr)
    {
        quitAfterSave->request (mainWindow.get(), bySignal);
    }
    else
    {
        quit();
    }
}

} // namespace juce

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new juce::KorvaneStandaloneFilterApp();
}
