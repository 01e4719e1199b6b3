#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kx
{
/** Tree properties and host parameters of the stereo doubler module. The module itself is not
    built into this product; a module that offers DoublerComponent provides these. */
struct DoublerProcessor
{
    static inline const juce::Identifier pitchLeftId { "pitchLeft" }, pitchRightId { "pitchRight" },
        pitchMaxId { "pitchMax" }, modDepthId { "modDepth" }, modDepthMaxId { "modDepthMax" },
        modDepthStartId { "modDepthStart" }, modLfoFreqId { "modLfoFreq" },
        modMaxDelayLengthId { "modMaxDelayLength" }, mute1Id { "mute1" }, mute1_05Id { "mute1_05" },
        mute2Id { "mute2" }, mute2_05Id { "mute2_05" }, delayLeftId { "delayLeft" }, delayRightId { "delayRight" },
        panLeftId { "panLeft" }, panRightId { "panRight" }, delayRampTimeId { "delayRampTime" },
        wetTrimDBId { "wetTrimDB" }, wetGainId { "wetGain" }, dryGainId { "dryGain" },
        bypassPitchersId { "bypassPitchers" }, bypassModulatorsId { "bypassModulators" },
        allPassFreqId { "allPassFreq" }, bypassAllPassId { "bypassAllPass" }, polarityId { "polarity" },
        windowId { "window" };

    static inline const juce::ParameterID AMOUNT_ID { "amount", 1 }, DEPTH_ID { "depth", 2 },
        DOUBLER_POWER_ID { "doubler_power", 3 };
};

/** Host parameters of the pitch-shifter module (not built into this product). */
struct PitcherProcessor
{
    static inline const juce::ParameterID PITCH_ID { "pitch", 1 }, MAX_DELAY_MS_ID { "maxDelayMS", 2 },
        WINDOW_FUNCTION_ID { "windowFunction", 3 };
};

/** Host parameters of the reverb module (not built into this product). */
struct SignalsmithReverbProcessor
{
    static inline const juce::ParameterID maxWetId { "maxWet", 1 }, monoVolumeId { "monoVolume", 2 };
};
} // namespace kx
