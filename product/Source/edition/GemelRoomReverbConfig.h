#pragma once

#include "KX_dsp_modules/room_reverb/RoomReverbConfigBase.h"

namespace TonewickGemel
{
/**
    This edition's room: a 1.05 s stereo response (32-bit float WAV at 96 kHz) from the
    compiled-in resource table, and its tuning. In a build without the table the response is
    empty and the room reverb convolves with JUCE's unit impulse.
*/
class GemelRoomReverbConfig : public kx::RoomReverbConfigBase
{
public:
    GemelRoomReverbConfig();

    const char* getIrData() const override { return irData; }
    int getIrSize() const override { return irData != nullptr ? irSize : 0; }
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

private:
    const char* irData = nullptr;
    int irSize = 0;
};
} // namespace TonewickGemel
