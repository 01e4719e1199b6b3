// CPU cost of the sub-band reverb module as the product runs it: two channels, each with
// pre-delay, resonator engine, equaliser and mix. One second of stereo audio per iteration, so
// 10 ms per iteration is 1 % of one core. Also a "Reverb Size" move: both channels rebuild their
// resonators inside the next block.
#include <benchmark/benchmark.h>
#include "edition/GemelSubbandReverbConfig.h"
#include "KX_dsp_modules/subband_reverb/SubbandDualMonoReverbProcessor.h"
#include "common/BenchBlockLoops.h"
#include "common/BenchSignals.h"

namespace
{
struct Reverb
{
    explicit Reverb (int count)
    {
        state.enabled = true;
        state.mix = 0.242f;
        state.spring = 0.812f;
        state.diffusion = 0.25f;
        state.count = count;
        state.rt20MinSec = 0.26f;
        state.rt20MaxSec = 0.78f;
        state.gainDb = -6.0f;
        state.predelayMs = 45.5f;
        state.size = &size;
    }

    kx::SubbandReverbState state;
    std::atomic<float> size { 0.52f };
    kx::SubbandDualMonoReverbProcessor module { state, [] { return std::make_unique<TonewickGemel::GemelSubbandReverbConfig>(); } };
};

constexpr int blockSize = 256;

/** A module prepared at 48 kHz with a block of noise to feed it. */
struct PreparedReverb : Reverb
{
    explicit PreparedReverb (int count) : Reverb (count) { module.prepareToPlay (48000.0, blockSize); }

    void processNoiseBlock()
    {
        bench_support::fillNoise (buffer, random, 0.3f);
        module.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::Random random { 1 };
};

// Arguments: sample rate, active resonators.
void stereoSecondOfAudio (benchmark::State& benchState)
{
    const auto rate = (double) benchState.range (0);
    Reverb r ((int) benchState.range (1));
    r.module.prepareToPlay (rate, blockSize);
    bench_support::processOneSecondPerIteration (benchState, r.module, rate, blockSize);
}

// One block in which "Reverb Size" has moved, less one block in which it has not: the rebuild
// of both channels' resonators.
void blockWithSizeMove (benchmark::State& benchState)
{
    PreparedReverb r ((int) benchState.range (0));
    for (auto _ : benchState)
    {
        r.size = r.size > 0.5f ? 0.2f : 0.8f;
        r.processNoiseBlock();
    }
}

void blockWithoutSizeMove (benchmark::State& benchState)
{
    PreparedReverb r ((int) benchState.range (0));
    for (auto _ : benchState)
        r.processNoiseBlock();
}

// Switching the reverb on after it has stood aside clears both engines inside that block.
void resetWhenSwitchedOn (benchmark::State& benchState)
{
    PreparedReverb r ((int) benchState.range (0));
    r.processNoiseBlock();

    for (auto _ : benchState)
    {
        r.module.reset();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (stereoSecondOfAudio)
    ->ArgNames ({ "rate", "resonators" })
    ->ArgsProduct ({ { 48000, 96000 }, { 800, 2000 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (blockWithSizeMove)->ArgName ("resonators")->Arg (800)->Arg (2000)->Unit (benchmark::kMicrosecond);
BENCHMARK (blockWithoutSizeMove)->ArgName ("resonators")->Arg (800)->Arg (2000)->Unit (benchmark::kMicrosecond);
BENCHMARK (resetWhenSwitchedOn)->ArgName ("resonators")->Arg (800)->Arg (2000)->Unit (benchmark::kMicrosecond);
