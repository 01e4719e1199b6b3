#pragma once

#include "KX_dsp_modules/subband_reverb/SubbandReverbConfigBase.h"

namespace TonewickGemel
{
/** This edition's sub-band reverb: the family's defaults under its own name. */
class GemelSubbandReverbConfig : public kx::SubbandReverbConfigBase
{
public:
    juce::String getDisplayName() const override { return "Subband Reverb"; }
};
} // namespace TonewickGemel
