/*
 * Builds the list of host parameters that the plug-in family shares. The small helpers each wrap
 * one JUCE parameter type and append it to the caller's list, which owns it from then on.
 * createFamilyParameters() calls them in a fixed sequence, and
 * TonewickProcessorBase::createFamilyParameterList() appends the core parameters after these.
 */
#include "Tonewick_core/processor/FamilyParameters.h"

#include "KX_core/processor/CoreParams.h"

#include <cmath>

namespace TonewickFamily
{
juce::String displayNameOf (const juce::ParameterID& id)
{
    return id.getParamID().replace ("-", " ");
}

void addAndConnectFloatParameter (ParameterList& list, const juce::ParameterID& id, juce::NormalisableRange<float> range, float defaultValue)
{
    // The default is given in the range's own units, not as a normalised 0 to 1 value.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (id, displayNameOf (id), range, defaultValue));
}

void addAndConnectBoolParameter (ParameterList& list, const juce::ParameterID& id, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (id, displayNameOf (id), defaultValue));
}

void addAndConnectChoiceParameter (ParameterList& list, const juce::ParameterID& id, const juce::StringArray& choices, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (id, displayNameOf (id), choices, defaultIndex));
}

void addAndConnectBoolParameterWithCustomNames (ParameterList& list, const juce::ParameterID& id, const juce::String& name,
                                                bool defaultValue, const juce::String& label, const juce::String& onText,
                                                const juce::String& offText)
{
    // The lambda captures both texts by value because the parameter keeps it long after these
    // references have gone.
    list.push_back (std::make_unique<juce::AudioParameterBool> (
        id, name, defaultValue,
        juce::AudioParameterBoolAttributes()
            .withLabel (label)
            .withStringFromValueFunction ([onText, offText] (bool value, int) { return value ? onText : offText; })));
}

ParameterList createFamilyParameters()
{
    namespace Params = KorvaneDigital::Core::Params;
    namespace Defaults = KorvaneDigital::Core::Defaults;

    // JUCE's skew-for-centre rule: the visual centre sits at the middle of the control's travel.
    const auto gateSkew = [] {
        const auto proportion = (Defaults::gateThresholdVisualCenter - Defaults::gateRangeMin) / (Defaults::gateRangeMax - Defaults::gateRangeMin);
        // Solves proportion^skew = 0.5: a centre a quarter of the way up gives log(0.5) /
        // log(0.25) = 0.5, and 0.25^0.5 = 0.5. A centre on or beyond either end has no usable
        // solution, so the range stays linear.
        return proportion > 0.0f && proportion < 1.0f ? std::log (0.5f) / std::log (proportion) : 1.0f;
    }();

    ParameterList list;
    // The trailing 1.0f is the skew, so both gain ranges are linear.
    addAndConnectFloatParameter (list, Params::INPUT_GAIN_ID,
                                 { Defaults::inputGainRangeMin, Defaults::inputGainRangeMax, Defaults::inputGainRangeStep, 1.0f },
                                 Defaults::inputGainDefaultValue);
    addAndConnectFloatParameter (list, Params::OUTPUT_GAIN_ID,
                                 { Defaults::outputGainRangeMin, Defaults::outputGainRangeMax, Defaults::outputGainRangeStep, 1.0f },
                                 Defaults::outputGainDefaultValue);
    addAndConnectBoolParameter (list, Params::GATE_ON_ID, true);
    // The order matters: setGateMode() takes index 0 as Soft and any other as Hard.
    addAndConnectChoiceParameter (list, Params::GATE_MODE_ID, { "Soft", "Hard" }, 0);
    addAndConnectFloatParameter (list, Params::GATE_THRESHOLD_ID,
                                 { Defaults::gateRangeMin, Defaults::gateRangeMax, Defaults::gateRangeStep, gateSkew },
                                 Defaults::gateDefaultThreshold);
    // Named explicitly, since the name derived from the identifier would read "Bypass" while true
    // means processing.
    addAndConnectBoolParameterWithCustomNames (list, PLUGIN_BYPASS_INVERSE_ID, "Power", true, "Power", "On", "Off");
    return list;
}
} // namespace TonewickFamily
