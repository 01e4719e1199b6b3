#pragma once

#include "KX_dsp_modules/equaliser/MultibandEQ.h"

#include <juce_core/juce_core.h>

#include <array>

namespace kx
{
/** A model file in memory and the sample rate its network was trained at. */
struct PedalModelJson
{
    const char* data = nullptr;
    int size = 0;             // bytes
    double sampleRate = 0.0;  // training rate, Hz
};

/** One band of the pedal's voicing equaliser. */
struct VoicingBand
{
    FilterType type = FilterType::bypass;
    float frequencyHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 0.707f;
};

/**
    What an edition tells the overdrive pedal: its model files, trims, name and voicing.

    The pedal reads the model files, the subsonic cut-off and the voicing; the default trims
    and the display name serve the product (its tuning-tree defaults and naming).
*/
class OdPedalConfigBase
{
public:
    static constexpr int numVoicingBands = 5;

    virtual ~OdPedalConfigBase() = default;

    /** The model run at any rate that has no model of its own. */
    virtual const char* getModelJsonData() const = 0;
    virtual int getModelJsonSize() const = 0;
    virtual double getTrainingSampleRate() const = 0;

    /** The model meant for a host rate, or an empty record when there is none. */
    virtual PedalModelJson getModelJsonDataForSampleRate (double hostRate) const = 0;

    virtual float getDefaultInputDB() const = 0;
    virtual float getDefaultOutputDB() const = 0;
    virtual juce::String getDisplayName() const = 0;

    /** Cut-off of the subsonic high-pass; 0 or less switches it off. */
    virtual float getSubsonicHpfFreqHz() const = 0;

    /** When false the voicing colours only the dry path (the pedal-off sound). */
    virtual bool getVoicingAlwaysOn() const { return false; }

    virtual std::array<VoicingBand, numVoicingBands> getVoicingBands() const = 0;
};
} // namespace kx
