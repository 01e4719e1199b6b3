#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>

namespace bench_support
{
/**
    The benchmark loop for a block call: refill (block) runs untimed, then process (block) runs
    on the manual clock, so register the benchmark with UseManualTime().
*/
template <typename Refill, typename Process>
void timeEachBlock (benchmark::State& state, juce::AudioBuffer<float>& block, Refill&& refill, Process&& process)
{
    for (auto _ : state)
    {
        refill (block);
        const auto start = std::chrono::steady_clock::now();
        process (block);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
    }
}

/** One second of stereo noise at `sampleRate` through a prepared processor per iteration, in
    blocks of blockSize (the last one whole): 10 ms per iteration is 1 % of one core. */
void processOneSecondPerIteration (benchmark::State& state, juce::AudioProcessor& processor, double sampleRate, int blockSize);
} // namespace bench_support
