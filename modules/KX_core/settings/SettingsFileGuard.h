#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** Keeps JUCE's PropertiesFile away from a settings file it must not parse: one too large, nested
    too deep for its recursive parser, declaring a DTD, or damaged in a way after which the parser
    would read on. Such a file is renamed to "<name>.refused" (replacing an older one), so it is
    neither parsed nor written over and can still be looked at; the application then starts
    from its defaults. Files that are not XML at all are left alone: PropertiesFile reads them as
    its binary form or ignores them, and parses nothing.

    Fails, saying why for the user, when the file was set aside. */
juce::Result setAsideUnreadableSettingsFile (const juce::File& file, size_t maximumBytes);

/** Where setAsideUnreadableSettingsFile puts a refused file. */
juce::File refusedSettingsFileFor (const juce::File& file);
} // namespace kx
