#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Parameter identifiers shared by the processor layers and the editor, and the ranges and
    defaults from which the family base builds its parameters. */
namespace KorvaneDigital::Core
{
namespace Params
{
    inline const juce::ParameterID INPUT_GAIN_ID { "Input-Volume", 1 };
    inline const juce::ParameterID OUTPUT_GAIN_ID { "Output-Volume", 1 };
    inline const juce::ParameterID GATE_ON_ID { "Gate-Enable", 1 };
    inline const juce::ParameterID GATE_MODE_ID { "Gate-Mode", 1 };
    inline const juce::ParameterID GATE_THRESHOLD_ID { "Gate-Threshold", 1 };

    /** In the order of the "Gate-Mode" choices. */
    enum GateMode
    {
        Soft = 0,
        Hard = 1
    };
} // namespace Params

/** Ranges and defaults in dB. Writable: a product may change them before its parameters exist. */
namespace Defaults
{
    inline float inputGainRangeMin = -24.0f;
    inline float inputGainRangeMax = 12.0f;
    inline float inputGainRangeStep = 0.1f;
    inline float inputGainDefaultValue = 0.0f;

    inline float outputGainRangeMin = -12.0f;
    inline float outputGainRangeMax = 6.0f;
    inline float outputGainRangeStep = 0.1f;
    inline float outputGainDefaultValue = 0.0f;

    inline float gateRangeMin = -127.0f;
    inline float gateRangeMax = 20.0f;
    inline float gateRangeStep = 0.5f;
    inline float gateDefaultThreshold = -60.0f;
    /** Threshold placed at the middle of the gate-threshold control's travel. */
    inline float gateThresholdVisualCenter = -60.0f;
} // namespace Defaults
} // namespace KorvaneDigital::Core
