#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/**
    Edition-specific description of the sub-band reverb: a display name and the family's
    default settings. The settings in force come from the product's state block, not from here.
*/
class SubbandReverbConfigBase
{
public:
    virtual ~SubbandReverbConfigBase() = default;

    virtual juce::String getDisplayName() const = 0;
    virtual bool getDefaultEnabled() const { return false; }
    virtual float getDefaultMix() const { return 0.25f; }
    virtual float getDefaultSpring() const { return 0.5f; }
    virtual float getDefaultRt20() const { return 1.0f; }
    virtual float getDefaultPeriodMs() const { return 35.0f; }
    virtual float getDefaultDiffusion() const { return 0.5f; }
    virtual int getDefaultCount() const { return 800; }
    virtual float getDefaultEqHpFreqHz() const { return 19.0f; }
    virtual float getDefaultEqHpQ() const { return 0.707f; }
    virtual float getDefaultEqPeakFreqHz() const { return 1000.0f; }
    virtual float getDefaultEqPeakQ() const { return 0.707f; }
    virtual float getDefaultEqPeakGainDB() const { return 0.0f; }
    virtual float getDefaultEqLpFreqHz() const { return 21000.0f; }
    virtual float getDefaultEqLpQ() const { return 0.707f; }
    virtual float getDefaultRt20MinSec() const { return 0.25f; }
    virtual float getDefaultRt20MaxSec() const { return 2.3f; }
    virtual float getDefaultGainDb() const { return 0.0f; }
};
} // namespace kx
