// CPU of the amplifier module as a share of one core (counter "core_share": time per block over
// the block's duration), for stereo and mono, main and performance model, at the usual host
// rates and block sizes; and the time of prepareToPlay (rebuild and warm-up of both models).
// Only the module's block call is timed (manual clock), not the refill of the input block.
#include <benchmark/benchmark.h>

#include "Tonewick_core/amp/AmpProcessor.h"
#include "amp/GemelConfig.h"
#include "common/BenchBlockLoops.h"

#include <cmath>

namespace
{
void fillBlock (juce::AudioBuffer<float>& block, int64_t& position, double rate)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto t = (double) (position + i) / rate;
            block.setSample (ch, i, (float) (0.3 * std::sin (2.0 * 3.14159265 * 110.0 * t) + 0.1 * std::sin (2.0 * 3.14159265 * 987.0 * t + ch)));
        }
    position += block.getNumSamples();
}

// Arguments: host rate, block size, channels, performance model (0/1).
void BM_AmpProcessBlock (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto channels = (int) state.range (2);
    const bool performance = state.range (3) != 0;

    SkipGate<float> gate;
    gate.prepare (rate, blockSize, 2);
    gate.skipFlag = false;
    gate.gainIsMoving = false;

    auto config = std::make_unique<GemelConfig>();
    config->usePerformanceModel = performance;
    config->knobValue = 0.6f;
    AmpProcessor amp (gate, std::move (config));
    amp.setGainParameters (0.0f, 2.0f);
    amp.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int64_t position = 0;

    bench_support::timeEachBlock (state, block, [&] (auto& b) { fillBlock (b, position, rate); },
                                  [&] (auto& b) { amp.processBlock (b, midi); });

    const auto blockSeconds = blockSize / rate;
    state.counters["core_share"] = benchmark::Counter (blockSeconds * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (std::string (channels == 2 ? "stereo " : "mono ") + (performance ? "performance" : "main"));
}

void ampArguments (benchmark::internal::Benchmark* b)
{
    for (int performance : { 0, 1 })
        for (int channels : { 2, 1 })
            for (int rate : { 44100, 48000, 96000, 192000 })
                for (int block : { 64, 128, 512 })
                    b->Args ({ rate, block, channels, performance });
}

BENCHMARK (BM_AmpProcessBlock)->Apply (ampArguments)->UseManualTime()->Unit (benchmark::kMicrosecond);

void BM_AmpPrepareToPlay (benchmark::State& state)
{
    SkipGate<float> gate;
    AmpProcessor amp (gate, std::make_unique<GemelConfig>());
    for (auto _ : state)
        amp.prepareToPlay (48000.0, 128);
}

BENCHMARK (BM_AmpPrepareToPlay)->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace
