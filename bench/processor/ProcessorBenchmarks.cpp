// Block-path and state costs of the product processor, run in-process (no plug-in wrapper).

#include <benchmark/benchmark.h>

#include "TonewickProcessor.h"

#include <juce_events/juce_events.h>

namespace
{
/** JUCE's message manager, set up once for all benchmarks (the processor's graph needs it). */
struct JuceSetUp
{
    JuceSetUp() { juce::MessageManager::getInstance(); }
    ~JuceSetUp() { juce::MessageManager::deleteInstance(); }
};

JuceSetUp& juceSetUp()
{
    static JuceSetUp setUp;
    return setUp;
}

void processBlock (benchmark::State& state)
{
    juceSetUp();
    const auto blockSize = (int) state.range (0);
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void saveAndRestoreState (benchmark::State& state)
{
    juceSetUp();
    TonewickProcessor processor;
    juce::MemoryBlock saved;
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
