#pragma once

#include "KX_dsp_modules/od_pedal/OdPedalConfigBase.h"

namespace TonewickGemel
{
/**
    This edition's overdrive pedal: the "Brightdrive" models trained at 44.1, 48, 88.2 and
    96 kHz, trims of -4.8 / -1.6 dB, a 24 Hz subsonic cut and a gentle voicing of the dry path.

    The model files are entries of the compiled-in resource table; their sizes are the table's.
    A model missing from the table reads as none (null data, size 0).
*/
class GemelOdPedalConfig : public kx::OdPedalConfigBase
{
public:
    const char* getModelJsonData() const override;
    int getModelJsonSize() const override;
    double getTrainingSampleRate() const override { return 96000.0; }

    /** 44.1, 48 and 88.2 kHz have models of their own, 176.4 kHz takes the 88.2 kHz model and
        192 kHz the 96 kHz one (each within 1 Hz); any other rate has none. */
    kx::PedalModelJson getModelJsonDataForSampleRate (double hostRate) const override;

    float getDefaultInputDB() const override { return -4.8f; }
    float getDefaultOutputDB() const override { return -1.6f; }
    juce::String getDisplayName() const override { return "Overdrive Pedal"; }
    float getSubsonicHpfFreqHz() const override { return 24.0f; }

    std::array<kx::VoicingBand, numVoicingBands> getVoicingBands() const override;
};
} // namespace TonewickGemel
