#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/**
    Edition-specific description of the room reverb. The module reads only the room response
    (the bytes of an audio file in any of JUCE's basic formats, which must stay valid for the
    configuration's lifetime) and the rate it was recorded at; the defaults document the
    edition's tuning, which reaches the module through the product's state block.
*/
class RoomReverbConfigBase
{
public:
    virtual ~RoomReverbConfigBase() = default;

    virtual const char* getIrData() const = 0;
    virtual int getIrSize() const = 0;
    virtual double getIrSampleRate() const = 0;
    virtual juce::String getDisplayName() const = 0;
    virtual float getDefaultPreDelayMs() const = 0;
    virtual bool getDefaultPolarityInvert() const = 0;
    virtual float getDefaultWetEndpointDB() const = 0;
    virtual float getDefaultWetSkew() const = 0;
    virtual float getDefaultDryEndpointDB() const = 0;
    virtual float getDefaultDrySkew() const = 0;
    virtual float getDefaultCrossfeedPercent() const = 0;
    virtual float getDefaultWetTrimDB() const = 0;
};
} // namespace kx
