// Counts heap allocations made while the prepared effect modules process blocks, with their
// settings moving under them. The allocator entry points are replaced for this executable only.
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "common/TestSignals.h"

#include "KX_dsp_modules/clipper/ClipperProcessor.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "effects/CompressorPreProcessor.h"
#include "effects/VibratoPostProcessor.h"
#include "effects/VibratoPreProcessor.h"

#include <cstdlib>

using test_support::AllocationCounter;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

void fill (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    test_support::fillSineBlock (buffer, blockIndex, 0.8f, 0.05);
}
} // namespace

// Backs up the test below: its expected count of zero means something only if the counter does
// react to an allocation.
TEST (EffectsAllocation, CounterSeesAllocations)
{
    AllocationCounter counter;
    std::vector<int> v (100);
    EXPECT_GT (counter.count(), 0);
}

TEST (EffectsAllocation, ChainProcessesWithoutAllocatingWhileSettingsMove)
{
    // The settings are declared ahead of the modules built from them. Destruction runs in reverse
    // order, so they outlive the modules.
    kx::ClipperState clipperState;
    std::atomic<float> ampGain { 4.5f }, intensity { 3.3f }, speed { 4.65f }, vibratoOn { 1.0f };
    std::atomic<bool> pedalOn { false };

    TonewickGemel::CompressorState compressorState;
    // The same atomic also feeds vibratoState, so the change at block 80 reaches both the
    // compressor and the vibrato.
    compressorState.ampGain = &ampGain;
    compressorState.pedalOn = &pedalOn;

    TonewickGemel::VibratoState vibratoState;
    vibratoState.ampGain = &ampGain;
    vibratoState.intensity = &intensity;
    vibratoState.speed = &speed;
    vibratoState.vibratoOn = &vibratoOn;

    auto panParameters = kx::PannerProcessor::getParameters();
    // panParameters keeps ownership, so it has to stay alive as long as this reference is in use.
    // A parameter of another type would throw std::bad_cast here.
    auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*panParameters.front());

    kx::ClipperProcessor clipper (clipperState);
    TonewickGemel::CompressorPreProcessor compressor (compressorState);
    TonewickGemel::VibratoPreProcessor vibratoPre (vibratoState);
    TonewickGemel::VibratoPostProcessor vibratoPost (vibratoState);
    kx::PannerProcessor panner (pan);

    // Processing order matters: the post half of the vibrato applies a curve that the pre half
    // computes for the same block.
    juce::AudioProcessor* chain[] { &clipper, &compressor, &vibratoPre, &vibratoPost, &panner };
    for (auto* module : chain)
        module->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Created only after the modules are prepared and the buffers exist, so their setup stays out
    // of the count.
    AllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        // Changes are at least 20 blocks apart, 20 * 128 / 48000 = 53 ms, which leaves room for
        // the panner's 50 ms ramp to finish while allocations are counted.
        switch (block)
        {
            case 20: clipperState.inDb = -6.0f; break;
            case 40: compressorState.scHpFreqHz = 80.0f; compressorState.scBellGainDB = -3.0f; break;
            case 60: compressorState.attackMs = 5.0f; compressorState.thresholdDB = -40.0f; break;
            case 80: ampGain = 9.0f; pedalOn = true; break;
            case 100: vibratoOn = 0.0f; break;
            case 140: vibratoOn = 1.0f; intensity = 10.0f; speed = 1.0f; break;
            case 160: vibratoState.shape = 2; vibratoState.asym = 0.5f; break;
            case 180: pan.setValueNotifyingHost (0.9f); break;
            case 200: vibratoPre.resetSmoothers(); panner.resetSmoothers(); break;
            case 220: panner.getBypassParameter()->setValueNotifyingHost (1.0f); break;
            case 240: panner.getBypassParameter()->setValueNotifyingHost (0.0f); clipperState.enabled = false; break;
            default: break;
        }

        fill (buffer, block);
        for (auto* module : chain)
            module->processBlock (buffer, midi);

        // A host that breaks its promise of the prepared block size.
        if (block == 300)
        {
            // This buffer of 128 * 3 + 5 = 389 samples is the test's own allocation, so it is left
            // out. Counting resumes before the modules see the long block.
            counter.pause();
            juce::AudioBuffer<float> longBlock (2, blockSize * 3 + 5);
            counter.resume();
            fill (longBlock, block);
            for (auto* module : chain)
                module->processBlock (longBlock, midi);
        }
    }
    EXPECT_EQ (counter.count(), 0);
}
