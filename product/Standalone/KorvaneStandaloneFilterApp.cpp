#include "KorvaneStandaloneFilterApp.h"

#include "StandaloneAudioSettingsDialog.h"
#include "KX_core/settings/SettingsManager.h"
#include "WindowRaiser.h"

#include "KX_core/settings/FileKind.h"
#include "KX_core/settings/SettingsFileGuard.h"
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
    return options;
}

PropertySet* KorvaneStandaloneFilterApp::openUserSettings()
{
    // A file the XML reader refuses is set aside before anything reads it: it would start from
    // the defaults, and be written over at the next save.
    const auto file = makeStorageOptions (getApplicationName()).getDefaultFile();
    const auto guarded = kx::setAsideUnreadableSettingsFile (file, maximumSettingsFileBytes);

    if (guarded.wasOk())
        return openSavedSettings();

    refusedSettingsMessage = guarded.getErrorMessage();

    // Whatever could not be set aside (a damaged file, a folder or a pipe in its place) is
    // neither parsed nor written over: this session keeps its settings in memory.
    if (file.exists())
        return &settingsInMemory;

    return openSavedSettings();
}

PropertySet* KorvaneStandaloneFilterApp::openSavedSettings()
{
    // Read with the program's own XML reader: JUCE's PropertiesFile would parse it with XmlDocument.
    const auto options = makeStorageOptions (getApplicationName());
    settingsFile = std::make_unique<kx::CheckedPropertiesFile> (options.getDefaultFile(), options, maximumSettingsFileBytes);
    settingsSaver = std::make_unique<kx::SettingsFileSaver> (*settingsFile);
    return settingsFile.get();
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
    quitSignalWatcher = std::make_unique<kx::QuitSignalWatcher> ([] {
        if (auto* app = JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    if (! claimSingleInstance())
    {
        quit();
        return;
    }

    // The window's state (the pedals, the devices) is written at quit: a file that cannot be
    // written then is said on the settings page now, not lost in silence.
    // (Its path only: the file is parsed once it was checked, when the window opens it.)
    {
        const auto file = makeStorageOptions (getApplicationName()).getDefaultFile();

        if (const auto reason = kx::describeWhyNotWritable (file); reason.isNotEmpty())
            SettingsManager::getInstance()->reportUnwritableFile (file, reason);
    }

    mainWindow.reset (createWindow());

    // Until the editor offers its own settings window, the Options menu and the band's button
    // open the device selector in a dialog of its own.
    auto* holder = mainWindow->getPluginHolder();
    holder->onShowFallbackAudioSettings = [holder] { showStandaloneAudioSettingsDialog (*holder); };

    mainWindow->showInPlace();

    if (refusedSettingsMessage.isNotEmpty())
        AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, TRANS ("Settings not read"), refusedSettingsMessage);
}

void KorvaneStandaloneFilterApp::shutdown()
{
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
    // Too late for a notice: the log keeps where and why.
    if (settingsSaver != nullptr && ! settingsSaver->saveNow())
        Logger::writeToLog ("Error: " + SettingsManager::getInstance()->describeSaveProblem());
}

void KorvaneStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        Timer::callAfterDelay (100, [] {
            if (auto* app = JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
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
