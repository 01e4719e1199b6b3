#pragma once

#include "KX_core/popups/WarningNotice.h"

/** Tells the player, over the editor, that changed settings are not being kept: which file and
    why. Shown once a session by the editor; closed with its button, while the settings page goes
    on saying it. */
class SettingsNotSavedNotice : public WarningNotice
{
public:
    SettingsNotSavedNotice();

    /** Where and why, as the settings store words it. */
    void setProblem (const juce::String& whereAndWhy);

    static const juce::String headlineText, consequenceText;
};
