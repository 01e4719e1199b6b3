#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*
    Identifiers of three modules of the maker's library that this edition does not build: the
    doubler, the pitcher and the second reverb. Their module panels and saved module states use
    them, so they stay fixed. A module class takes them over by deriving from its struct, which
    makes kx::DoublerProcessor::AMOUNT_ID and the rest the names to use.
*/
namespace kx
{
struct DoublerIdentifiers
{
    // Module settings (properties of the module's value tree).
    static inline const juce::Identifier pitchLeftId { "pitchLeft" };
    static inline const juce::Identifier pitchRightId { "pitchRight" };
    static inline const juce::Identifier pitchMaxId { "pitchMax" };
    static inline const juce::Identifier modDepthId { "modDepth" };
    static inline const juce::Identifier modDepthMaxId { "modDepthMax" };
    static inline const juce::Identifier modDepthStartId { "modDepthStart" };
    static inline const juce::Identifier modLfoFreqId { "modLfoFreq" };
    static inline const juce::Identifier modMaxDelayLengthId { "modMaxDelayLength" };
    static inline const juce::Identifier mute1Id { "mute1" };
    static inline const juce::Identifier mute1_05Id { "mute1_05" };
    static inline const juce::Identifier mute2Id { "mute2" };
    static inline const juce::Identifier mute2_05Id { "mute2_05" };
    static inline const juce::Identifier polarityId { "polarity" };
    static inline const juce::Identifier delayLeftId { "delayLeft" };
    static inline const juce::Identifier delayRightId { "delayRight" };
    static inline const juce::Identifier panLeftId { "panLeft" };
    static inline const juce::Identifier panRightId { "panRight" };
    static inline const juce::Identifier delayRampTimeId { "delayRampTime" };
    static inline const juce::Identifier wetTrimDBId { "wetTrimDB" };
    static inline const juce::Identifier wetGainId { "wetGain" };
    static inline const juce::Identifier dryGainId { "dryGain" };
    static inline const juce::Identifier bypassPitchersId { "bypassPitchers" };
    static inline const juce::Identifier bypassModulatorsId { "bypassModulators" };
    static inline const juce::Identifier allPassFreqId { "allPassFreq" };
    static inline const juce::Identifier bypassAllPassId { "bypassAllPass" };
    static inline const juce::Identifier windowId { "window" };

    // Host parameters. "doubler_power" is written with an underscore: hosts store it so.
    static inline const juce::ParameterID AMOUNT_ID { "amount", 1 };
    static inline const juce::ParameterID DEPTH_ID { "depth", 2 };
    static inline const juce::ParameterID DOUBLER_POWER_ID { "doubler_power", 3 };
};

struct PitcherIdentifiers
{
    static inline const juce::ParameterID PITCH_ID { "pitch", 1 };
    static inline const juce::ParameterID MAX_DELAY_MS_ID { "maxDelayMS", 2 };
    static inline const juce::ParameterID WINDOW_FUNCTION_ID { "windowFunction", 3 };
};

struct SignalsmithReverbIdentifiers
{
    static inline const juce::ParameterID maxWetId { "maxWet", 1 };
    static inline const juce::ParameterID monoVolumeId { "monoVolume", 2 };
};
} // namespace kx
