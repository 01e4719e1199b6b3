#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** Sets aside a settings file that kx::xml refuses: too large, too deep, declaring a DTD, not
    UTF-8 in its shortest forms, or otherwise damaged. Such a file is renamed to "<name>.refused"
    (replacing an older one), so it is neither read nor written over and can still be looked at;
    the application then starts from its defaults. Files that are not XML at all are left alone:
    nothing parses them.

    Fails, saying why for the user, when the file was set aside. */
juce::Result setAsideUnreadableSettingsFile (const juce::File& file, size_t maximumBytes);

/** Where setAsideUnreadableSettingsFile puts a refused file. */
juce::File refusedSettingsFileFor (const juce::File& file);
} // namespace kx
