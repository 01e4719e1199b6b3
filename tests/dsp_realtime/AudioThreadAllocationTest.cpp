// Counts heap allocations made while prepared DSP objects process blocks. The allocator entry
// points are replaced for this executable only (glibc's own functions do the work), so
// allocations made directly with malloc (JUCE's HeapBlock) are seen as well as operator new.
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "common/TestSignals.h"

#include "KX_dsp_modules/equaliser/MultibandEQ.h"
#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"
#include "KX_dsp_modules/resampler/AudioResampler.h"
#include "dsp_utils/SmoothedBufferValue.h"
#include "Tonewick_core/gate/AdaptiveGate.h"
#include "Tonewick_core/gate/SkipGate.h"
#include "dsp_utils/SoftClipper.h"

#include <cstdlib>

using test_support::AllocationCounter;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// The smallest module that goes through the base class's bypass and skip handling. Its own DSP is
// a plain gain that needs no memory, so a counted allocation would come from the base class.
class ScaleModule : public KorvaneProcessorModuleBase
{
public:
    ScaleModule()
        : KorvaneProcessorModuleBase ("Scale", 0, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                                     .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        processWithBypassChecks (EffectType::wetOnly, buffer, [this] (juce::AudioBuffer<float>& b) { b.applyGain (gain); });
    }

    void setBypass (bool on) { bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    float gain = 0.5f;
};

void fill (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    test_support::fillSineBlock (buffer, blockIndex, 0.3f, 0.01);
}
} // namespace

// Proves that the counter works in this executable; without it, the zero counts expected below
// would mean nothing.
TEST (AudioThreadAllocation, CounterSeesAllocations)
{
    AllocationCounter counter;
    std::vector<int> v (100);
    EXPECT_GT (counter.count(), 0);
}

TEST (AudioThreadAllocation, ModuleBaseThroughEveryBypassAndSkipState)
{
    std::atomic<bool> skip { false };
    ScaleModule module;
    module.skipGateClosed = &skip;
    // 480 samples at 48 kHz, so the skip fade ends within the second block and most of blocks 100
    // to 139 are skipped outright.
    module.gateFadeSeconds = 0.01;
    module.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Created after the module, buffer and MIDI buffer are ready, so that memory taken during
    // preparation is not counted.
    AllocationCounter counter;
    // A 50 ms bypass fade is 2400 samples, or just under ten blocks. The switches are 40 blocks
    // apart, which leaves time for each fade to end and its steady state to run as well.
    for (int block = 0; block < 200; ++block)
    {
        if (block == 20) module.setBypass (true);   // fade out, bypassed
        if (block == 60) module.setBypass (false);  // fade in, active
        if (block == 100) skip = true;              // skip fade, skipped
        if (block == 140) skip = false;
        // Refilled for each block because processing is in place and a bypassed wet-only module
        // leaves silence behind.
        fill (buffer, block);
        module.processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (AudioThreadAllocation, ResamplerInBothDirections)
{
    // The first two host rates lie below the 96000 Hz model rate and the last above it, so there
    // the up call has to lower the rate and the down call to raise it.
    for (const auto hostRate : { 44100.0, 48000.0, 192000.0 })
    {
        KorvaneDigital::DefaultAudioResampler resampler;
        resampler.prepareToPlay (blockSize, hostRate, 96000.0, 2);
        juce::AudioBuffer<float> buffer (2, blockSize);

        // One counter per host rate, started after prepareToPlay, so a failure names the rate it
        // belongs to.
        AllocationCounter counter;
        // The cast is applied before the division: 1.5 s at 44100 Hz is 66150 samples, which gives
        // 258 whole blocks.
        for (int block = 0; block < (int) (1.5 * hostRate) / blockSize; ++block) // crosses an origin move
        {
            fill (buffer, block);
            juce::dsp::AudioBlock<float> hostBlock (buffer);
            resampler.processSamplesUp (hostBlock);
            resampler.processSamplesDown (hostBlock);
        }
        EXPECT_EQ (counter.count(), 0) << hostRate;
    }
}

TEST (AudioThreadAllocation, GatesEqualiserSmootherAndClipper)
{
    AdaptiveGate<float> gate;
    gate.prepare (rate, blockSize, 2);
    gate.setThresholdDb (-50.0f);
    gate.setModeParameters ({ 20.0f, 1000.0f, 5.0f, 16.0f, 12.0f, -14.0f, 20.0f });
    gate.reset();

    SkipGate<float> skipGate;
    skipGate.prepare (rate, blockSize, 2);

    kx::MultibandEQ<5> eq;
    eq.prepare ({ rate, (juce::uint32) blockSize, 2 });
    // The bands are designed before counting starts, so this test says nothing about allocations
    // in setFilterState.
    eq.setFilterState<0> (kx::FilterType::highPass, 80.0f, 0.7f, 0.0f);
    eq.setFilterState<4> (kx::FilterType::peak, 1000.0f, 1.0f, 6.0f);

    dsputils::SmoothedBufferValue<float> smoothed;
    smoothed.prepare (rate, blockSize, 0.05);

    dsputils::SoftClipper<15, float> clipper;
    clipper.prepare (blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);

    // A single counter covers all the objects; a count above zero does not tell which of them
    // allocated.
    AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        fill (buffer, block);
        // Blocks 6 to 9 of each ten are silent, so the gates meet both sound and silence again and
        // again.
        if (block % 10 > 5)
            buffer.clear();

        skipGate.analyzeBlock (buffer.getArrayOfReadPointers(), 2, blockSize);
        // Both envelopes must be brought up to date for the block before the gains are computed
        // from them.
        gate.fastEnvelope.analyzeBlock (buffer.getArrayOfReadPointers(), 2, blockSize);
        gate.slowEnvelope.analyzeBlock (buffer.getArrayOfReadPointers(), 2, blockSize);
        // Even blocks take the linked path and odd ones the unlinked path, so both run on one
        // prepared gate.
        if (block % 2 == 0)
            gate.computeGainsLinkedStereo (2, blockSize);
        else
            gate.computeGainsUnlinkedStereo (2, blockSize);
        // A change of mode in mid-run lies inside the counted stretch, so it too must do without
        // the heap.
        if (block == 50)
            gate.setModeParameters ({ 17.0f, 500.0f, 5.0f, 16.0f, 10.7f, -38.5f, 45.0f });

        juce::dsp::AudioBlock<float> audio (buffer);
        eq.process (juce::dsp::ProcessContextReplacing<float> (audio));
        // The target flips every ten blocks, so the smoother gets new ramps to run and not just a
        // steady value.
        smoothed.process (block % 20 < 10 ? 1.0f : 0.0f, blockSize);
        clipper.process (buffer);
    }
    EXPECT_EQ (counter.count(), 0);
}
