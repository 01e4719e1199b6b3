// CPU per block of each effect module at 48 kHz, 128-sample stereo blocks, with settings
// settled and with settings moving (ramps running every block). Only the module's block call
// is timed (manual clock), not the refill of the input block.
#include <benchmark/benchmark.h>

#include "KX_dsp_modules/clipper/ClipperProcessor.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "effects/CompressorPreProcessor.h"
#include "effects/VibratoPostProcessor.h"
#include "effects/VibratoPreProcessor.h"

#include <chrono>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

struct Signal
{
    Signal()
    {
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (ch, i, 0.6f * (float) std::sin (0.03 * i) + 0.1f * (random.nextFloat() - 0.5f));
    }

    /** Refreshes the block from the source, so no module works on its own output for ever. */
    void next (juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);
        offset = (offset + blockSize) % (source.getNumSamples() - blockSize);
    }

    juce::AudioBuffer<float> source { 2, 48000 };
    int offset = 0;
};

template <typename Body>
void runBlocks (benchmark::State& state, Body&& processOneBlock)
{
    Signal signal;
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        signal.next (block);
        const auto start = std::chrono::steady_clock::now();
        processOneBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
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
            compressorState.thresholdDB = (++count & 1) ? -27.0f : -30.0f;
            compressorState.makeUpDB = (count & 1) ? 0.1f : 1.0f;
        }
        compressor.processBlock (b, midi);
    });
}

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
        if (moving)
            intensity = (++count & 1) ? 10.0f : 9.0f;
        pre.processBlock (b, midi);
        post.processBlock (b, midi);
    });
}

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
    auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*parameters.front());
    pan.setValueNotifyingHost (0.3f);
    kx::PannerProcessor panner (pan);
    panner.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { panner.processBlock (b, midi); });
}
} // namespace

BENCHMARK (BM_Clipper)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Compressor)->ArgName ("moving")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VibratoPreAndPost)->ArgName ("moving")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VibratoOff)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Panner)->UseManualTime()->Unit (benchmark::kMicrosecond);
