// Cost of the STFT's pieces at the frame sizes of 44.1, 48 and 96 kHz.
#include <benchmark/benchmark.h>
#include "stft/HalfBinRealFft.h"
#include "stft/StreamingStft.h"

#include <random>

namespace
{
void halfBinRealFftRoundTrip (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    stft::HalfBinRealFft fft (size);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) size);
    for (auto& v : signal)
        v = dist (rng);
    std::vector<std::complex<float>> bins ((size_t) fft.getNumBins());

    for (auto _ : state)
    {
        fft.forward (signal.data(), bins.data());
        fft.inverse (bins.data(), signal.data());
        benchmark::DoNotOptimize (signal.data());
    }
}

// One second of 48 kHz audio through a pass-through STFT with 12 ms frames every 2 ms.
void streamingPassThroughOneSecond (benchmark::State& state)
{
    const auto rate = (int) state.range (0);
    stft::StreamingStft stft;
    stft.prepare (rate * 12 / 1000, rate * 2 / 1000);

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < rate; ++i)
            sum += stft.processSample ((float) (i & 63) * 0.01f, [] (std::complex<float>*, int) {});
        benchmark::DoNotOptimize (sum);
    }
}
} // namespace

BENCHMARK (halfBinRealFftRoundTrip)->Arg (540)->Arg (576)->Arg (1152)->Arg (1024);
BENCHMARK (streamingPassThroughOneSecond)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
