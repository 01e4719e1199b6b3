#pragma once

#include "Tonewick_core/amp/TonewickConfigBase.h"

/**
    This edition's amplifier: a 40-unit LSTM for high quality and offline rendering, a lighter
    32-unit one for real-time playing in normal quality, both trained at 96 kHz and sharing one
    set of gain curves and voicing. The internal clipper is bypassed and the model output is
    inverted in polarity.
*/
class GemelConfig : public TonewickConfigBase
{
public:
    static const juce::Identifier gemelMainId;
    static const juce::Identifier gemelPerfId;

    GemelConfig();

    bool getBypassInternalClipper() const override { return true; }
    bool getInvertAmpPolarity() const override { return true; }
    juce::Identifier getCurrentModelId() const override;

    /** The gain curves and voicing that both models share. */
    static AmpModelState::Params makeModelParams();
};
