#pragma once

#include "KX_dsp_modules/room_reverb/RoomReverbConfigBase.h"

// The room response lives in the product's compiled-in resource table. In a build without the
// table the edition has no response, and the room reverb passes its crossfeed, pre-delay and
// gain curves over a unit-impulse convolution.
#if __has_include("BinaryData.h")
 #include "BinaryData.h"
 #define TONEWICK_GEMEL_HAS_ROOM_RESPONSE 1
#else
 #define TONEWICK_GEMEL_HAS_ROOM_RESPONSE 0
#endif

namespace TonewickGemel
{
/** This edition's room: a 1.05 s stereo response (32-bit float WAV at 96 kHz) and its tuning. */
class GemelRoomReverbConfig : public kx::RoomReverbConfigBase
{
public:
#if TONEWICK_GEMEL_HAS_ROOM_RESPONSE
    const char* getIrData() const override { return BinaryData::Amb_Ribbonet_EQv2_IR_wav; }
    int getIrSize() const override { return BinaryData::Amb_Ribbonet_EQv2_IR_wavSize; }
#else
    const char* getIrData() const override { return nullptr; }
    int getIrSize() const override { return 0; }
#endif
    double getIrSampleRate() const override { return 96000.0; }
    juce::String getDisplayName() const override { return "Room Reverb"; }
    float getDefaultPreDelayMs() const override { return 8.1f; }
    bool getDefaultPolarityInvert() const override { return false; }
    float getDefaultWetEndpointDB() const override { return 3.0f; }
    float getDefaultWetSkew() const override { return 0.9f; }
    float getDefaultDryEndpointDB() const override { return -6.0f; }
    float getDefaultDrySkew() const override { return 1.72f; }
    float getDefaultCrossfeedPercent() const override { return 95.0f; }
    float getDefaultWetTrimDB() const override { return 5.2f; }
};
} // namespace TonewickGemel
