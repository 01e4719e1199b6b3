// The FFT candidates side by side (a real forward and inverse transform of one size), and the
// convolver with a cabinet-sized and a room-sized response in 128-sample blocks.
#include "partitioned_convolution/AlignedBuffer.h"
#include "partitioned_convolution/ConvolutionResponse.h"
#include "partitioned_convolution/PartitionedConvolver.h"
#include "partitioned_convolution/RealFft.h"
#include "stft/MixedRadixFft.h"

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int length, unsigned seed = 1)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> values ((size_t) length);
    for (auto& v : values)
        v = distribution (generator);
    return values;
}

void fftw (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    partitioned_convolution::RealFft fft;
    fft.prepare (n);
    const auto stride = partitioned_convolution::paddedLength ((size_t) n / 2 + 1);
    partitioned_convolution::AlignedBuffer time ((size_t) n), spectrum (2 * stride);
    const auto input = noise (n);
    std::copy (input.begin(), input.end(), time.data());

    for (auto _ : state)
    {
        fft.forward (time.data(), spectrum.data(), spectrum.data() + stride);
        fft.inverse (spectrum.data(), spectrum.data() + stride, time.data());
        benchmark::DoNotOptimize (time.data());
    }
}

void kissfft (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto* forward = kiss_fftr_alloc (n, 0, nullptr, nullptr);
    auto* inverse = kiss_fftr_alloc (n, 1, nullptr, nullptr);
    auto time = noise (n);
    std::vector<kiss_fft_cpx> spectrum ((size_t) n / 2 + 1);

    for (auto _ : state)
    {
        kiss_fftr (forward, time.data(), spectrum.data());
        kiss_fftri (inverse, spectrum.data(), time.data());
        benchmark::DoNotOptimize (time.data());
    }

    kiss_fftr_free (forward);
    kiss_fftr_free (inverse);
}

// Our complex FFT has no real transform: a real signal of n samples goes through it as n
// complex values (packing two halves would halve that; the figure is an upper bound).
void mixedRadix (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    stft::MixedRadixFft fft (n);
    const auto input = noise (n);
    std::vector<std::complex<float>> time (input.begin(), input.end()), spectrum ((size_t) n);

    for (auto _ : state)
    {
        fft.forward (time.data(), spectrum.data());
        fft.inverseInPlace (spectrum.data());
        benchmark::DoNotOptimize (spectrum.data());
    }
}

void convolver (benchmark::State& state)
{
    const auto length = (int) state.range (0);
    const partitioned_convolution::PartitionedConvolver::Layout layout { (int) state.range (1), (int) state.range (2) };
    auto response = noise (length, 2);
    for (int n = 0; n < length; ++n)
        response[(size_t) n] *= std::exp (-5.0f * (float) n / (float) length);

    partitioned_convolution::PartitionedConvolver convolution;
    convolution.prepare (response.data(), length, layout);
    auto block = noise (128, 3);

    for (auto _ : state)
    {
        convolution.process (block.data(), block.data(), 128);
        benchmark::DoNotOptimize (block.data());
    }

    // Share of one core at 48 kHz.
    state.counters["core%@48k"] = benchmark::Counter (128.0 / 48000.0 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// How evenly a room-sized response's work is spread: every 64-sample frame of one channel timed
// on the thread's CPU clock, grouped by its place in the largest partitions' job (64 frames). The
// counters give the median frame and the heaviest place's median in microseconds: several
// levels' transforms falling in one frame show as a heavy place, preemption doesn't.
void convolverFrameCosts (benchmark::State& state)
{
    constexpr int framesPerJob = 64;
    const auto length = (int) state.range (0);
    auto response = noise (length, 2);
    partitioned_convolution::PartitionedConvolver convolution;
    convolution.prepare (response.data(), length, { 64, 8192 });
    auto block = noise (64, 3);

    const auto threadMicroseconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
    };

    std::vector<std::vector<double>> byPlace (framesPerJob);
    std::vector<double> all;
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < framesPerJob; ++n, ++frame)
        {
            const auto start = threadMicroseconds();
            convolution.process (block.data(), block.data(), 64);
            const auto elapsed = threadMicroseconds() - start;
            byPlace[(size_t) (frame % framesPerJob)].push_back (elapsed);
            all.push_back (elapsed);
        }
        benchmark::DoNotOptimize (block.data());
    }

    const auto median = [] (std::vector<double>& values)
    {
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) values.size() / 2, values.end());
        return values[values.size() / 2];
    };

    double heaviest = 0.0;
    for (auto& place : byPlace)
        heaviest = std::max (heaviest, median (place));
    state.counters["median_us"] = median (all);
    state.counters["heaviest_us"] = heaviest;
}

// The cabinet's and the room's convolutions as they were (JUCE's, head 256 and 2048) and as
// they are, same responses, 128-sample blocks at 48 kHz: args are taps, channels, engine (0 JUCE,
// 1 ours). Interleaved in one run, so the shared machine's load hits both alike.
void moduleConvolution (benchmark::State& state)
{
    const auto length = (int) state.range (0);
    const auto channels = (int) state.range (1);
    const bool ours = state.range (2) == 1;

    juce::AudioBuffer<float> response (channels, length);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto values = noise (length, 10 + (unsigned) ch);
        for (int n = 0; n < length; ++n)
            response.setSample (ch, n, values[(size_t) n] * std::exp (-5.0f * (float) n / (float) length));
    }

    juce::AudioBuffer<float> block (channels, 128);
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < 128; ++n)
            block.setSample (ch, n, std::sin (0.05f * (float) (n + ch)));

    if (ours)
    {
        partitioned_convolution::MultichannelConvolver convolution (response, channels,
                                                                    { 64, length > 8192 ? 8192 : 64 });
        for (auto _ : state)
        {
            convolution.process (juce::dsp::AudioBlock<float> (block));
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }
    else
    {
        juce::dsp::Convolution convolution (juce::dsp::Convolution::NonUniform { length > 8192 ? 2048 : 256 });
        convolution.loadImpulseResponse (juce::AudioBuffer<float> (response), 48000.0,
                                         channels == 2 ? juce::dsp::Convolution::Stereo::yes : juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        convolution.prepare ({ 48000.0, 128, (juce::uint32) channels });
        for (auto _ : state)
        {
            juce::dsp::AudioBlock<float> audio (block);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }

    state.counters["core%@48k"] = benchmark::Counter (128.0 / 48000.0 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (moduleConvolution)->ArgNames ({ "taps", "ch", "ours" })
    ->Args ({ 1262, 1, 0 })->Args ({ 1262, 1, 1 })->Args ({ 48000, 2, 0 })->Args ({ 48000, 2, 1 });
BENCHMARK (convolverFrameCosts)->Arg (48000)->Arg (96000)->Iterations (200);
BENCHMARK (fftw)->RangeMultiplier (4)->Range (128, 32768);
BENCHMARK (kissfft)->RangeMultiplier (4)->Range (128, 32768);
BENCHMARK (mixedRadix)->RangeMultiplier (4)->Range (128, 32768);

// A trimmed cabinet (1262 taps at 48 kHz) and a room (1.5 s at 48 kHz) through several layouts.
BENCHMARK (convolver)->Args ({ 48000, 32, 8192 })->Args ({ 48000, 128, 8192 })->Args ({ 48000, 64, 4096 })->Args ({ 48000, 64, 16384 })->Args ({ 2524, 64, 64 })->Args ({ 2524, 128, 128 })->Args ({ 2524, 64, 8192 })->Args ({ 2524, 128, 8192 })->Args ({ 48000, 64, 8192 })->Args ({ 1262, 64, 64 })->Args ({ 1262, 128, 128 })->Args ({ 1262, 32, 32 })->Args ({ 1262, 64, 8192 })
                     ->Args ({ 72000, 64, 8192 })->Args ({ 72000, 128, 8192 })->Args ({ 72000, 64, 2048 })->Args ({ 72000, 64, 32768 });
