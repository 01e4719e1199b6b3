// Time per step of the networks the audio path runs. Run by hand:
//   build/bench/neural_net/neural_net_bench
// "baseline" is the portable kernel as compiled for baseline x86-64 (SSE2); "avx2" and "avx512"
// the kernels selected at run time (skipped on a processor without their instructions).

#include "neural_net/NeuralNet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<float> testSignal (int numInputs)
{
    std::vector<float> signal ((size_t) (blockSize * numInputs));
    for (int i = 0; i < blockSize; ++i)
    {
        signal[(size_t) (i * numInputs)] = 0.8f * std::sin (0.031f * (float) i);
        if (numInputs > 1)
            signal[(size_t) (i * numInputs + 1)] = 0.6f;
    }
    return signal;
}

/** A weight matrix of rows x cols drawn uniformly from [-limit, limit). */
std::vector<std::vector<float>> randomMatrix (std::mt19937& rng, float limit, int rows, int cols)
{
    std::uniform_real_distribution<float> dist (-limit, limit);
    std::vector<std::vector<float>> m ((size_t) rows, std::vector<float> ((size_t) cols));
    for (auto& row : m)
        for (auto& v : row)
            v = dist (rng);
    return m;
}

/** Steps per second, and their inverse as "ns_per_step", of a benchmark that runs a block of
    network steps per iteration. */
void reportSteps (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_step"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::kIs1000);
}

template <typename LSTMLayer>
void randomise (LSTMLayer& layer)
{
    std::mt19937 rng (17);
    const float scale = 1.0f / std::sqrt ((float) LSTMLayer::outSize);
    const auto matrix = [&] (int rows, int cols) { return randomMatrix (rng, scale, rows, cols); };
    layer.setWVals (matrix (LSTMLayer::inSize, 4 * LSTMLayer::outSize));
    layer.setUVals (matrix (LSTMLayer::outSize, 4 * LSTMLayer::outSize));
    layer.setBVals (matrix (1, 4 * LSTMLayer::outSize)[0]);
}

/** One step of LSTM + dense output, the shape of the amplifier and pedal models. Reported as
    time per step (items per second = steps per second). */
template <int In, int Units>
void recurrentModelStep (benchmark::State& state)
{
    const auto kernel = (neural::Kernel) state.range (0);
    if (neural::resolveKernel (kernel) != kernel)
    {
        state.SkipWithError ("this processor lacks the kernel's instructions");
        return;
    }

    using Model = neural::ModelT<float, In, 1, neural::LSTMLayerT<float, In, Units>, neural::DenseT<float, Units, 1>>;
    auto model = std::make_unique<Model>();
    randomise (model->template get<0>());
    model->template get<0>().setKernel (kernel);
    const auto signal = testSignal (In);

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += model->forward (signal.data() + i * In);
        benchmark::DoNotOptimize (sum);
    }
    reportSteps (state);
    state.SetLabel (kernel == neural::Kernel::avx512 ? "avx512" : kernel == neural::Kernel::avx2 ? "avx2" : "baseline");
}

void driveNetworkStep (benchmark::State& state)
{
    using Network = neural::ModelT<float, 2, 1, neural::DenseT<float, 2, 16>, neural::TanhActivationT<float, 16>,
                                   neural::DenseT<float, 16, 16>, neural::TanhActivationT<float, 16>, neural::DenseT<float, 16, 1>>;
    Network network;
    std::mt19937 rng (5);
    network.get<0>().setWeights (randomMatrix (rng, 0.5f, 16, 2));
    network.get<2>().setWeights (randomMatrix (rng, 0.5f, 16, 16));
    network.get<4>().setWeights (randomMatrix (rng, 0.5f, 1, 16));
    const auto signal = testSignal (2);

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += network.forward (signal.data() + i * 2);
        benchmark::DoNotOptimize (sum);
    }
    reportSteps (state);
}

template <float (*Tanh) (float)>
void tanhOverABlock (benchmark::State& state)
{
    std::vector<float> x (blockSize), y (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[(size_t) i] = -6.0f + 12.0f * (float) i / blockSize;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            y[(size_t) i] = Tanh (x[(size_t) i]);
        benchmark::DoNotOptimize (y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

float standardTanh (float x) { return std::tanh (x); }

void kernels (benchmark::internal::Benchmark* b)
{
    b->Arg ((int) neural::Kernel::baseline)->Arg ((int) neural::Kernel::avx2)->Arg ((int) neural::Kernel::avx512);
}
} // namespace

BENCHMARK_TEMPLATE (recurrentModelStep, 1, 12)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 2, 12)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 1, 32)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 2, 32)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 1, 40)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 2, 40)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 1, 48)->Apply (kernels);
BENCHMARK_TEMPLATE (recurrentModelStep, 2, 48)->Apply (kernels);
BENCHMARK (driveNetworkStep);
BENCHMARK_TEMPLATE (tanhOverABlock, fastmath::fastTanh);
BENCHMARK_TEMPLATE (tanhOverABlock, standardTanh);
