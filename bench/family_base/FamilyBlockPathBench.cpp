// CPU of the family processor's block path per channel configuration and power state, and the
// cost of a rewire, at 48 kHz.

#include <benchmark/benchmark.h>

#include "TonewickProcessor.h"
#include "common/BenchSignals.h"

namespace
{
/** The plug-in's own processor: the family block path over the real amplifier, cabinet and drive. */
using FamilyProcessor = TonewickProcessor;

/** Arguments: block size, channel configuration (0 mono, 1 stereo, 2 mono from stereo), power on. */
void blockPath (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto config = (int) state.range (1);
    const auto powerOn = state.range (2) != 0;

    FamilyProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (config == 0 ? 1 : 2));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (config == 0 ? 1 : 2));
    processor.setBusesLayout (layout);
    processor.setMonoOn (config != 1);

    auto* power = processor.parameters.getParameter (PLUGIN_BYPASS_INVERSE_ID.getParamID());
    power->setValueNotifyingHost (powerOn ? 1.0f : 0.0f);
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();
        bench_support::fillNoise (buffer, random, 0.5f);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void rewire (benchmark::State& state)
{
    FamilyProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    for (auto _ : state)
        processor.rewireGraph();
}
} // namespace

BENCHMARK (blockPath)->ArgsProduct ({ { 32, 128, 512 }, { 0, 1, 2 }, { 1 } })->ArgsProduct ({ { 128 }, { 1 }, { 0 } });
BENCHMARK (rewire);
