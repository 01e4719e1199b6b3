// CPU cost of the sub-band resonator engine: one second of audio per iteration, so 10 ms per
// iteration is 1 % of one core for one channel; and the cost of a rebuild of the controls.
#include <benchmark/benchmark.h>
#include "KX_dsp_modules/subband/SubbandReverbEngine.h"

#include <memory>
#include <random>

namespace
{
using Engine = kx::SubbandReverbEngine<float, 1>;

std::vector<float> guitarLikeNoise (size_t length)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

// Arguments: sample rate, active resonators.
void oneSecondOfAudio (benchmark::State& state)
{
    const auto rate = (float) state.range (0);
    const auto count = (int) state.range (1);

    auto engine = std::make_unique<Engine>();
    engine->configure (rate);
    engine->rebuildResonatorControls (1.0f, 35.0f, 0.5f, 0.5f, count);

    const auto input = guitarLikeNoise ((size_t) rate);
    auto buffer = input;

    for (auto _ : state)
    {
        buffer = input;
        for (auto& sample : buffer)
            engine->inPlace (&sample);
        benchmark::DoNotOptimize (buffer.data());
    }
}

// The "Reverb Size" knob moves the decay time: every move rebuilds the active resonators.
void rebuildWhenSizeMoves (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    auto engine = std::make_unique<Engine>();
    engine->configure (48000.0f);

    float rt20 = 0.25f;
    for (auto _ : state)
    {
        rt20 = rt20 > 2.3f ? 0.25f : rt20 + 0.01f;
        engine->rebuildResonatorControls (rt20, 35.0f, 0.5f, 0.5f, count);
        benchmark::ClobberMemory();
    }
}

// Preparing for a new sample rate: bin placement and the STFT's buffers.
void configureForNewRate (benchmark::State& state)
{
    auto engine = std::make_unique<Engine>();
    engine->rebuildResonatorControls (1.0f, 35.0f, 0.5f, 0.5f, 800);

    bool high = false;
    for (auto _ : state)
    {
        engine->configure ((high = ! high) ? 96000.0f : 48000.0f);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (oneSecondOfAudio)
    ->ArgNames ({ "rate", "resonators" })
    ->ArgsProduct ({ { 48000, 96000 }, { 800, 2000 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (rebuildWhenSizeMoves)->ArgName ("resonators")->Arg (800)->Arg (2000)->Unit (benchmark::kMicrosecond);

BENCHMARK (configureForNewRate)->Unit (benchmark::kMillisecond);
