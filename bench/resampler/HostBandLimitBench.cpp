// Cost of the amplifier's band limit at the host's band edge: the model-rate samples of one
// 512-sample host block (stereo) through it, at the host rates where it runs. The amplifier's
// own block (AmplifierBench) is the figure to compare with.
#include <benchmark/benchmark.h>

#include "KX_dsp_modules/resampler/HostBandLimit.h"
#include "common/BenchBlockLoops.h"
#include "common/BenchSignals.h"

namespace
{
constexpr int hostBlockSize = 512;
constexpr double modelRate = 96000.0;

void BM_HostBandLimitBlock (benchmark::State& state)
{
    const auto hostRate = (double) state.range (0);
    KorvaneDigital::HostBandLimit filter;
    filter.prepare (hostRate, modelRate, 2);

    const auto modelSamples = (int) std::ceil (hostBlockSize * modelRate / hostRate);
    juce::AudioBuffer<float> block (2, modelSamples);
    juce::Random random (1);

    bench_support::timeEachBlock (state, block, [&] (auto& b) { bench_support::fillNoise (b, random); },
                                  [&] (auto& b) {
                                      for (int ch = 0; ch < 2; ++ch)
                                          filter.process (ch, b.getWritePointer (ch), b.getNumSamples());
                                  });

    const auto blockSeconds = hostBlockSize / hostRate;
    state.counters["core_share"] = benchmark::Counter (blockSeconds * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (std::to_string (filter.getNumStages()) + " sections, " + std::to_string (modelSamples) + " model-rate samples per channel");
}
} // namespace

BENCHMARK (BM_HostBandLimitBlock)->Arg (44100)->Arg (48000)->UseManualTime()->Unit (benchmark::kMicrosecond);
