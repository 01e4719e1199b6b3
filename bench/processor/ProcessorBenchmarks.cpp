// Block-path and state costs of the product processor, run in-process (no plug-in wrapper).

#include <benchmark/benchmark.h>

#include "TonewickProcessor.h"
#include "common/BenchSignals.h"

namespace
{
void processBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    // Filled once and then processed in place, so from the second iteration on the input is the
    // previous iteration's output.
    bench_support::fillNoise (buffer, random);

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Counts sample frames, not samples per channel: 1000 iterations of 512 give 512000 items for
    // the stereo buffer.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void saveAndRestoreState (benchmark::State& state)
{
    TonewickProcessor processor;
    juce::MemoryBlock saved;
    // Taken once before the loop, so each restore reads the same bytes whatever the save inside
    // the loop produces.
    processor.getStateInformation (saved);

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        benchmark::DoNotOptimize (block.getData());
    }
}
} // namespace

BENCHMARK (processBlock)->Arg (32)->Arg (128)->Arg (512);
BENCHMARK (saveAndRestoreState);
