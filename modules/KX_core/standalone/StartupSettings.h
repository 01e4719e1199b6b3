#pragma once

#include "KX_core/settings/CheckedPropertiesFile.h"

#include <memory>

namespace kx
{
/** The standalone application's settings as it opens them at start: a file that would not be
    read is first set aside as "<name>.refused" (setAsideUnreadableSettingsFile), then the file is
    read by CheckedPropertiesFile. Whatever could not be set aside (a damaged file that cannot be
    renamed, a folder or a pipe in its place) is neither read nor written over: the settings then
    live in memory for the session. */
class StartupSettings
{
public:
    StartupSettings (const juce::PropertiesFile::Options& options, size_t maximumBytes);

    /** What the plug-in holder and the window read and write. */
    juce::PropertySet& getSettings() noexcept;

    /** The settings file; null while the settings live in memory. */
    CheckedPropertiesFile* getFile() noexcept { return file.get(); }

    /** Why the file was set aside or left alone, for the user; empty when nothing was refused. */
    const juce::String& getRefusal() const noexcept { return refusal; }

private:
    juce::PropertySet inMemory;
    std::unique_ptr<CheckedPropertiesFile> file;
    juce::String refusal;
};
} // namespace kx
