#pragma once

#include "Tonewick_core/processor/FamilyParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Host parameter identifiers of this edition. "Amp-Gain" (MAIN_GAIN_ID) is declared with the
// family's, which reads it; "pan" belongs to the panner (kx::PannerProcessor::PAN_ID). Hosts store
// automation by these texts and versions: never change them.
inline const juce::ParameterID VIBRATO_ID { "Vibrato", 1 };
inline const juce::ParameterID PEDAL_ID { "Pedal", 1 };
inline const juce::ParameterID INTENSITY_ID { "Intensity", 1 };
inline const juce::ParameterID SPEED_ID { "Speed", 1 };
inline const juce::ParameterID ROOM_ID { "Room", 1 };
inline const juce::ParameterID REVERB_LEVEL_ID { "Reverb Level", 1 };
inline const juce::ParameterID REVERB_SIZE_ID { "Reverb Size", 1 };
inline const juce::ParameterID REVERB_ON_ID { "Reverb On", 1 };

namespace TonewickGemel
{
/** The family's six parameters followed by the core's "DSP-Quality". The only place that
    assembles the layers below the product; the family processor base offers the same list. */
TonewickFamily::ParameterList familyAndCoreParameters();

/**
    The complete host parameter list of this edition, in host order: the family's, "DSP-Quality",
    "Amp-Gain", "Pedal", "Reverb On", "Reverb Level", "Reverb Size", "Vibrato", "Intensity",
    "Speed", "Room", then the panner's "pan".

    Sets the process-wide gate defaults (KorvaneDigital::Core::Defaults) to -70 dB first, so the
    family's "Gate-Threshold" defaults to -70 dB with -70 dB at the middle of its travel. Touches
    no processor: the product calls it before its bases exist.
*/
TonewickFamily::ParameterList createProductParameters();

/** The same list moved, in order, into a layout for the family's parameter tree. */
juce::AudioProcessorValueTreeState::ParameterLayout createProductParameterLayout();
} // namespace TonewickGemel
