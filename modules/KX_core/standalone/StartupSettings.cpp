#include "KX_core/standalone/StartupSettings.h"

#include "KX_core/settings/SettingsFileGuard.h"

namespace kx
{
StartupSettings::StartupSettings (const juce::PropertiesFile::Options& options, size_t maximumBytes)
{
    const auto path = options.getDefaultFile();
    const auto guarded = setAsideUnreadableSettingsFile (path, maximumBytes);

    if (guarded.failed())
        refusal = guarded.getErrorMessage();

    // Set aside, the file is gone and the settings start afresh in a new one.
    if (guarded.wasOk() || ! path.exists())
        file = std::make_unique<CheckedPropertiesFile> (path, options, maximumBytes);
}

juce::PropertySet& StartupSettings::getSettings() noexcept
{
    return file != nullptr ? static_cast<juce::PropertySet&> (*file) : inMemory;
}
} // namespace kx
