// CPU per block of the Vorlex speaker-dynamics drive: the module at 48 kHz with 128-sample
// blocks (stereo and mono, gains settled or moving every block, and skipped by the skip gate),
// and one core alone at the block sizes and rates a host may use. Only the block call is timed
// (manual clock), not the refill of the input block.
#include <benchmark/benchmark.h>

#include "Tonewick_core/vorlex/Vorlex1Processor.h"
#include "common/BenchBlockLoops.h"
#include "common/BenchSignals.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

/** Times the block call on a guitar-like test signal: a decaying pluck with a little noise. */
template <typename Body>
void runBlocks (benchmark::State& state, int channels, int length, Body&& processOneBlock)
{
    juce::Random random (3);
    bench_support::LoopingSignal signal (2, 96000, [&] (int, int i) {
        return 0.6f * (float) std::sin (0.03 * i) * std::exp (-1.0e-4f * (float) (i % 24000)) + 0.05f * (random.nextFloat() - 0.5f);
    });
    juce::AudioBuffer<float> block (channels, length);
    bench_support::timeEachBlock (state, block, [&] (auto& b) { signal.next (b); }, processOneBlock);
    state.SetItemsProcessed (state.iterations() * length * channels);
}

/** The module at 48 kHz, 128 samples; argument 0: channels; argument 1: 0 settled, 1 the drive
    moving every block (gain ramps run), 2 skipped by the skip gate. */
void BM_Vorlex1Processor (benchmark::State& state)
{
    const auto channels = (int) state.range (0);
    const auto mode = state.range (1);

    std::atomic<bool> silentInput { mode == 2 };
    Vorlex1Processor module;
    module.skipGateClosed = &silentInput;
    module.gateFadeSeconds = 0.1;
    module.setTrimDB (20.0f, 2.8f);
    module.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    // Let a skip-gate fade run out before timing.
    juce::AudioBuffer<float> warmUp (channels, blockSize);
    for (int i = 0; i < 50; ++i)
    {
        warmUp.clear();
        module.processBlock (warmUp, midi);
    }

    int count = 0;
    runBlocks (state, channels, blockSize, [&] (juce::AudioBuffer<float>& b)
    {
        if (mode == 1) // an atomic store, as the message thread would make it
            module.setTrimDB ((++count & 1) ? 20.0f : 19.0f, 2.8f);
        module.processBlock (b, midi);
    });
    state.SetLabel ((channels == 2 ? "stereo" : "mono") + std::string (mode == 0 ? "" : mode == 1 ? ", drive moving" : ", skipped"));
}

/** One core at a rate and block size: the network's per-sample cost. */
void BM_Vorlex1DSP (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto length = (int) state.range (1);

    Vorlex1DSP core;
    core.prepareToPlay (sampleRate);
    runBlocks (state, 1, length, [&] (juce::AudioBuffer<float>& b) { core.process (b.getWritePointer (0), length); });
}
} // namespace

BENCHMARK (BM_Vorlex1Processor)->ArgNames ({ "channels", "mode" })
    ->Args ({ 2, 0 })->Args ({ 1, 0 })->Args ({ 2, 1 })->Args ({ 2, 2 })
    ->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Vorlex1DSP)->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 128 })->Args ({ 48000, 32 })->Args ({ 96000, 512 })
    ->UseManualTime()->Unit (benchmark::kMicrosecond);
