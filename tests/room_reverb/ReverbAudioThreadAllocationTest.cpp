// Counts heap allocations made while the prepared reverb modules process blocks. The allocator
// entry points are replaced for this executable only (glibc's own functions do the work), so
// allocations made directly with malloc are seen as well as operator new.
#include <gtest/gtest.h>

#include "TestRoomConfig.h"
#include "common/AllocationCounter.h"
#include "common/TestSignals.h"
#include "common/TestWavImages.h"

#include "edition/GemelSubbandReverbConfig.h"
#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"
#include "KX_dsp_modules/subband_reverb/SubbandDualMonoReverbProcessor.h"

#include <chrono>
#include <cmath>
#include <thread>

using test_support::AllocationCounter;

namespace
{
constexpr int blockSize = 256;

void fill (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    test_support::fillSineBlock (buffer, blockIndex, 0.3f, 0.01);
}

/** A room of a decaying stereo noise burst of 0.3 s at 96 kHz. */
std::unique_ptr<TestRoomConfig> makeTestRoom()
{
    juce::AudioBuffer<float> response (2, 28800);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < response.getNumSamples(); ++i)
            response.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-i / 6000.0f));
    return std::make_unique<TestRoomConfig> (test_support::makeWavImage (response, 96000.0), 96000.0);
}
} // namespace

TEST (ReverbAudioThreadAllocation, SubbandReverbThroughSwitchingSizeAndEqualiserChanges)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        kx::SubbandReverbState state;
        std::atomic<float> size { 0.5f };
        state.size = &size;
        state.enabled = true;
        kx::SubbandDualMonoReverbProcessor module (state, [] { return std::make_unique<TonewickGemel::GemelSubbandReverbConfig>(); });
        module.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        AllocationCounter counter;
        for (int block = 0; block < 300; ++block)
        {
            if (block % 40 == 10) size = size > 0.5f ? 0.1f : 0.9f;      // rebuilds the resonators
            if (block == 50) state.eqPeakGainDB = 6.0f;                  // new coefficients
            if (block == 60) state.eqLpFreqHz = 8000.0f;
            if (block == 100) state.enabled = false;                     // fades out, stands aside
            if (block == 160) state.enabled = true;                      // reset, ramps back
            if (block == 200) module.resetSmoothers();
            if (block == 220) state.count = 2000;
            fill (buffer, block);
            module.processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.count(), 0) << rate << " Hz";
    }
}

TEST (ReverbAudioThreadAllocation, RoomReverbThroughKnobCabinetAndResets)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        juce::AudioParameterFloat room ("Room", "Room", { 0.0f, 1.0f }, 0.5f);
        kx::RoomReverbState state;
        state.crossfeedPercent = 95.0f;
        state.preDelayMs = 8.1f;
        kx::RoomReverbProcessor module (room, state, makeTestRoom());
        module.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        AllocationCounter counter;
        for (int block = 0; block < 300; ++block)
        {
            if (block == 40) room.setValueNotifyingHost (1.0f);
            if (block == 80) state.cabinetOn = false;
            if (block == 120) state.cabinetOn = true;                    // resets the room
            if (block == 160) module.resetSmoothers();
            if (block == 200) state.polarityInvert = true;
            fill (buffer, block);
            module.processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.count(), 0) << rate << " Hz";
    }
}
