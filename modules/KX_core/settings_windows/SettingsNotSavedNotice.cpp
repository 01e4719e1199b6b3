/*
 * Gives a WarningNotice its fixed headline and consequence at construction; setProblem then fills
 * in the part that varies, the place and reason, as its details.
 */
#include "KX_core/settings_windows/SettingsNotSavedNotice.h"

const juce::String SettingsNotSavedNotice::headlineText { "Your settings are not being saved" };
const juce::String SettingsNotSavedNotice::consequenceText {
    "Changes to these settings are not kept once Tonewick - Gemel closes. The settings page says this too."
};

SettingsNotSavedNotice::SettingsNotSavedNotice() : WarningNotice (headlineText, consequenceText)
{
}

void SettingsNotSavedNotice::setProblem (const juce::String& whereAndWhy)
{
    setDetails (whereAndWhy);
}
