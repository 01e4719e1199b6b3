#pragma once

// The standalone application's start as far as its settings file goes, without a window: the
// file is opened as the application opens it (set aside when it would not be read, then read),
// the plug-in holder starts on it (the saved sound, the input's mute, the device set-up), and the
// window's stored place is read as the window reads it. Then it quits as the application does:
// the holder stores the device set-up and the file is written.

#include "KX_core/settings/SettingsFileGuard.h"
#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"
#include "KX_core/standalone/StandaloneWindowPlacement.h"
#include "KX_core/standalone/StartupSettings.h"

#include <optional>

namespace standalone_test
{
struct StartOutcome
{
    /** "Settings not read": the file was set aside or left alone. */
    juce::String settingsRefusal;
    /** "Saved sound not read". */
    juce::String savedSoundRefusal;
    bool inputMuted = true;
    std::optional<juce::StandaloneWindowPlacement::Stored> place;
    juce::File lastStateFile;
    /** The file written at quit, read again (empty when nothing was written). */
    juce::StringPairArray writtenAtQuit;
};

/** The settings file's options in the folder, under the application's own file name. */
inline juce::PropertiesFile::Options settingsOptionsIn (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tonewick - Gemel";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    return options;
}

/** A settings file of these values, in JUCE's layout as the application writes it. */
inline juce::MemoryBlock settingsFileOf (const juce::StringPairArray& values)
{
    juce::XmlElement document ("PROPERTIES");

    for (const auto& name : values.getAllKeys())
    {
        auto* e = document.createNewChildElement ("VALUE");
        e->setAttribute ("name", name);
        e->setAttribute ("val", values[name]);
    }

    const auto text = document.toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Writes the bytes as the settings file in the folder and starts on it. */
inline StartOutcome startWithSettingsFile (const juce::File& folder, const juce::MemoryBlock& bytes, size_t maximumBytes)
{
    const auto options = settingsOptionsIn (folder);
    const auto file = options.getDefaultFile();
    folder.createDirectory();
    file.deleteFile();
    kx::refusedSettingsFileFor (file).deleteFile();
    file.replaceWithData (bytes.getData(), bytes.getSize());

    StartOutcome outcome;
    {
        kx::StartupSettings settings (options, maximumBytes);
        outcome.settingsRefusal = settings.getRefusal();

        {
            juce::KorvaneStandalonePluginHolder holder (&settings.getSettings(), false);
            outcome.savedSoundRefusal = holder.getRefusedSavedStateMessage();
            outcome.inputMuted = (bool) holder.getMuteInputValue().getValue();
            outcome.place = juce::StandaloneWindowPlacement::read (settings.getSettings());
            outcome.lastStateFile = holder.getLastFile();
            holder.savePluginState();
        }

        if (auto* written = settings.getFile(); written != nullptr && written->write().wasOk())
            outcome.writtenAtQuit = kx::CheckedPropertiesFile (file, options, maximumBytes).getAllProperties();
    }

    return outcome;
}
} // namespace standalone_test
