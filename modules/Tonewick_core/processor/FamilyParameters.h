#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The power switch: 1 = processing, 0 = the dry input (the host's own bypass is separate). */
inline const juce::ParameterID PLUGIN_BYPASS_INVERSE_ID { "Bypass", 2 };
/** The amplifier's gain knob; the product creates it, the family base reads it. */
inline const juce::ParameterID MAIN_GAIN_ID { "Amp-Gain", 1 };

namespace TonewickFamily
{
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

/** The display name of an identifier: every "-" becomes a blank ("Input-Volume" -> "Input Volume"). */
juce::String displayNameOf (const juce::ParameterID& id);

/** Each helper appends one new parameter, named after its identifier, to `list`. */
void addAndConnectFloatParameter (ParameterList& list, const juce::ParameterID& id, juce::NormalisableRange<float> range, float defaultValue);
void addAndConnectBoolParameter (ParameterList& list, const juce::ParameterID& id, bool defaultValue);
void addAndConnectChoiceParameter (ParameterList& list, const juce::ParameterID& id, const juce::StringArray& choices, int defaultIndex);
void addAndConnectBoolParameterWithCustomNames (ParameterList& list, const juce::ParameterID& id, const juce::String& name,
                                                bool defaultValue, const juce::String& label, const juce::String& onText,
                                                const juce::String& offText);

/** The family's six parameters in host order: input and output volume, gate enable, mode and
    threshold, and the power switch. Ranges and defaults are read from
    KorvaneDigital::Core::Defaults now, so a product changes those first. */
ParameterList createFamilyParameters();
} // namespace TonewickFamily
