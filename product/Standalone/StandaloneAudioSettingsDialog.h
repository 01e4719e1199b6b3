#pragma once

// The application's own audio settings dialog: the feedback-protection switch over the device
// selector, drawn in the settings style. It serves while the editor has not set the holder's
// onShowAudioSettings (the editor's tabbed settings window takes over once it does).

#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"

namespace juce
{
void showStandaloneAudioSettingsDialog (KorvaneStandalonePluginHolder& holder);
}
