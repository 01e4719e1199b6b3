/*
 * Supplies the reverb with a response held in memory, so tests can choose its bytes, even
 * unreadable ones, and its rate. The other defaults leave the sound alone: 0 dB levels, straight
 * curves, no pre-delay and no crossfeed.
 */
#pragma once

#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"

/** A room whose response is the given WAV image, with neutral defaults everywhere else. */
class TestRoomConfig : public kx::RoomReverbConfigBase
{
public:
    TestRoomConfig (const juce::MemoryBlock& bytesToUse, double rate) : bytes (bytesToUse), irRate (rate) {}

    const char* getIrData() const override { return static_cast<const char*> (bytes.getData()); }
    int getIrSize() const override { return (int) bytes.getSize(); }
    /* The rate given by the test, not one read from the image's header. */
    double getIrSampleRate() const override { return irRate; }
    juce::String getDisplayName() const override { return "Test Room"; }
    float getDefaultPreDelayMs() const override { return 0.0f; }
    bool getDefaultPolarityInvert() const override { return false; }
    float getDefaultWetEndpointDB() const override { return 0.0f; }
    float getDefaultWetSkew() const override { return 1.0f; }
    float getDefaultDryEndpointDB() const override { return 0.0f; }
    float getDefaultDrySkew() const override { return 1.0f; }
    float getDefaultCrossfeedPercent() const override { return 0.0f; }
    float getDefaultWetTrimDB() const override { return 0.0f; }

    /* An own copy; the pointer from getIrData() is valid while this object lives. */
    juce::MemoryBlock bytes;
    double irRate;
};
