#pragma once

#include <juce_core/juce_core.h>

// Keys of the application-wide settings file (see SettingsManager).
//
// Values stored under keys that name folders or files come from a file any user or program can
// edit: treat them as outside input. Never hand them to a shell (juce::Process::openDocument runs
// /bin/sh on Linux); open them through a launcher that passes the path as one argument.

// bool: recordings are saved as Ogg Vorbis instead of WAV.
inline const juce::String REC_OGG_FORMAT { "rec-ogg-format" };
// string: full path of the folder recordings are saved to.
inline const juce::String REC_FOLDER_DIR { "rec-folder-dir" };
// bool: tooltips are hidden.
inline const juce::String TOOLTIPS_OFF { "dont-show-tooltips" };
// string: one of the kx::LocalizationOptions names.
inline const juce::String TOOLTIPS_LANGUAGE { "tooltips-language" };
// bool: knob and fader value pop-ups are hidden.
inline const juce::String VALUE_POPUPS_OFF { "dont-show-value-popups" };
// int: version of the news last shown; the news indicator only tests whether it exists.
inline const juce::String LAST_STORE_VERSION_CHECKED { "last_store_version_checked" };

namespace kx
{
// The tooltip languages, each named in its own language.
struct LocalizationOptions
{
    static inline const juce::String english { "English" };
    static inline const juce::String german { "Deutsch" };
    static inline const juce::String spanish { juce::CharPointer_UTF8 ("Espa\xc3\xb1ol") };
    static inline const juce::String french { juce::CharPointer_UTF8 ("Fran\xc3\xa7" "ais") };
    static inline const juce::String polish { "Polski" };
    static inline const juce::String portuguese { juce::CharPointer_UTF8 ("Portugu\xc3\xaas") };
    static inline const juce::String japanese { juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e") };
    static inline const juce::String chinese { juce::CharPointer_UTF8 ("\xe4\xb8\xad\xe6\x96\x87") };
};
} // namespace kx
