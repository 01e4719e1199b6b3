// CPU per block of each effect module at 48 kHz, 128-sample stereo blocks, with settings
// settled and with settings moving (ramps running every block). Only the module's block call
// is timed (manual clock), not the refill of the input block.
#include <benchmark/benchmark.h>

#include "KX_dsp_modules/clipper/ClipperProcessor.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "common/BenchBlockLoops.h"
#include "common/BenchSignals.h"
#include "effects/CompressorPreProcessor.h"
#include "effects/VibratoPostProcessor.h"
#include "effects/VibratoPreProcessor.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
// A block lasts 128 / 48000 s, about 2.67 ms: the time to hold the reported microseconds against.
constexpr int blockSize = 128;

// Common loop of the effect benchmarks. The caller must already have prepared its module for this
// rate and block size. The signal is one second long, exactly 375 blocks, so it repeats without
// leaving samples out.
template <typename Body>
void runBlocks (benchmark::State& state, Body&& processOneBlock)
{
    juce::Random random (3);
    // Called for all of channel 0 and then channel 1: both get the same sine of about 229 Hz, with
    // a peak of 0.6, but different noise. The fixed seed gives every run the same input.
    bench_support::LoopingSignal signal (2, 48000, [&] (int, int i) {
        return 0.6f * (float) std::sin (0.03 * i) + 0.1f * (random.nextFloat() - 0.5f);
    });
    juce::AudioBuffer<float> block (2, blockSize);
    bench_support::timeEachBlock (state, block, [&] (auto& b) { signal.next (b); }, processOneBlock);
    state.SetLabel ("48 kHz, 128 stereo");
}

void BM_Clipper (benchmark::State& state)
{
    kx::ClipperState clipperState;
    clipperState.inDb = -1.0f;
    kx::ClipperProcessor clipper (clipperState);
    clipper.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { clipper.processBlock (b, midi); });
}

void BM_Compressor (benchmark::State& state)
{
    const bool moving = state.range (0) != 0;
    // The state holds pointers to these atomics, so they are declared before it and outlive both
    // it and the compressor.
    std::atomic<float> ampGain { 4.5f };
    std::atomic<bool> pedalOn { false };
    TonewickGemel::CompressorState compressorState;
    compressorState.ampGain = &ampGain;
    compressorState.pedalOn = &pedalOn;
    TonewickGemel::CompressorPreProcessor compressor (compressorState);
    compressor.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    int count = 0;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        if (moving) // a new threshold and make-up every block: the ramps never settle
        {
            // The increment happens here, so this line must stay before the next, which reads the
            // same count: block 1 gets -27 dB and 0.1 dB, block 2 gets -30 dB and 1 dB.
            compressorState.thresholdDB = (++count & 1) ? -27.0f : -30.0f;
            compressorState.makeUpDB = (count & 1) ? 0.1f : 1.0f;
        }
        compressor.processBlock (b, midi);
    });
}

// Times both halves of the vibrato as one figure. They are built from the same state and run on
// the same block, pre before post.
void BM_VibratoPreAndPost (benchmark::State& state)
{
    const bool moving = state.range (0) != 0;
    std::atomic<float> intensity { 10.0f }, speed { 4.65f }, ampGain { 4.5f }, vibratoOn { 1.0f };
    TonewickGemel::VibratoState vibratoState;
    vibratoState.intensity = &intensity;
    vibratoState.speed = &speed;
    vibratoState.ampGain = &ampGain;
    vibratoState.vibratoOn = &vibratoOn;
    vibratoState.asym = -0.18f;
    TonewickGemel::VibratoPreProcessor pre (vibratoState);
    TonewickGemel::VibratoPostProcessor post (vibratoState);
    pre.prepareToPlay (rate, blockSize);
    post.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    int count = 0;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        // The first moving block stores 10, the value already there, so the first real change
        // comes with the second block.
        if (moving)
            intensity = (++count & 1) ? 10.0f : 9.0f;
        pre.processBlock (b, midi);
        post.processBlock (b, midi);
    });
}

// Cost of the same pair with the vibrato switched off, to set against BM_VibratoPreAndPost.
void BM_VibratoOff (benchmark::State& state)
{
    std::atomic<float> vibratoOn { 0.0f };
    TonewickGemel::VibratoState vibratoState;
    vibratoState.vibratoOn = &vibratoOn;
    TonewickGemel::VibratoPreProcessor pre (vibratoState);
    TonewickGemel::VibratoPostProcessor post (vibratoState);
    pre.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        pre.processBlock (b, midi);
        post.processBlock (b, midi);
    });
}

void BM_Panner (benchmark::State& state)
{
    auto parameters = kx::PannerProcessor::getParameters();
    // A reference into parameters, which must therefore stay alive as long as the panner. The cast
    // throws if the first parameter is not a float parameter.
    auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*parameters.front());
    // The value is normalised to 0..1, so 0.3 is a position within the parameter's range and not a
    // pan value in its own units.
    pan.setValueNotifyingHost (0.3f);
    kx::PannerProcessor panner (pan);
    panner.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { panner.processBlock (b, midi); });
}
} // namespace

// runBlocks reports its times through the manual clock; without UseManualTime the library would
// use its own timing, refill included.
BENCHMARK (BM_Clipper)->UseManualTime()->Unit (benchmark::kMicrosecond);
// The argument is what the function reads as range (0): 0 leaves the settings alone, 1 changes
// them every block.
BENCHMARK (BM_Compressor)->ArgName ("moving")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VibratoPreAndPost)->ArgName ("moving")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VibratoOff)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Panner)->UseManualTime()->Unit (benchmark::kMicrosecond);
