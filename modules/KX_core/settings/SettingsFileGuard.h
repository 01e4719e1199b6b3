#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** Sets aside a settings file that CheckedPropertiesFile would not read: one kx::xml refuses
    (too large, too deep, declaring a DTD, damaged text or XML), one that is not XML at all (JUCE's
    binary form, another kind of file), one whose document is not a settings file's, one this user
    may not read. Such a file would start the settings from their defaults and be written over at
    the next save; it is renamed to "<name>.refused" instead (replacing an older one), so it can
    still be looked at. Only a file with nothing in it (no bytes, or blanks) is left to be written
    over.

    Fails, saying why for the user, when the file was set aside. */
juce::Result setAsideUnreadableSettingsFile (const juce::File& file, size_t maximumBytes);

/** Where setAsideUnreadableSettingsFile puts a refused file. */
juce::File refusedSettingsFileFor (const juce::File& file);
} // namespace kx
