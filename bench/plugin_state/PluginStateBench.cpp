// Costs of the plug-in state: a processor's first load (the very first one of the process is also
// reported on its own) and the loads after it, of its own state and of another preset; loading
// and saving a state that embeds a one-second response, and loading a state whose graph holds
// hundreds of copies of every saved node.

#include <benchmark/benchmark.h>

#include "TonewickProcessor.h"

#include <chrono>
#include <functional>
#include <utility>
#include "Tonewick_core/state/StateAudioCoding.h"

namespace
{
std::unique_ptr<juce::XmlElement> stateXmlOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock stateWithEmbeddedResponse (juce::AudioProcessor& processor)
{
    auto xml = stateXmlOf (processor);

    juce::AudioBuffer<float> response (1, 48000);
    juce::Random random (3);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-(float) i / 4000.0f));

    xml->setAttribute ("cabIrValue", 2);
    xml->setAttribute ("customIrWavData", audioBufferToBase64 (response, 48000.0));
    xml->setAttribute ("customIrSampleRate", 48000.0);
    return binaryOf (*xml);
}

/** The processor's own state (argument 0) or another preset: the amplifier's gain, the output,
    the room, the quality and the cabinet changed. */
juce::MemoryBlock stateToLoad (juce::AudioProcessor& processor, bool anotherPreset)
{
    auto xml = stateXmlOf (processor);

    if (anotherPreset)
    {
        for (auto* param : xml->getChildByName ("PARAMETERS")->getChildIterator())
        {
            const auto id = param->getStringAttribute ("id");
            if (id == "Amp-Gain")
                param->setAttribute ("value", 8.0);
            else if (id == "Output-Volume")
                param->setAttribute ("value", -4.0);
            else if (id == "Room")
                param->setAttribute ("value", 0.6);
        }
        xml->setAttribute ("ultraQualityOn", 0);
        xml->setAttribute ("cabIrValue", 3);
    }

    return binaryOf (*xml);
}

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// A prepared processor's first load, as a host makes it right after creating the plug-in.
void firstStateLoad (benchmark::State& state)
{
    static bool firstInProcess = true;

    for (auto _ : state)
    {
        TonewickProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        const auto saved = stateToLoad (processor, state.range (0) != 0);

        const auto ms = millisecondsOf ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
        state.SetIterationTime (ms / 1000.0);

        if (std::exchange (firstInProcess, false))
            state.counters["firstInProcessMs"] = ms;
    }
}

// The loads after the first, alternating with the processor's own state so that each load of
// another preset changes what it names.
void laterStateLoads (benchmark::State& state)
{
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto own = stateToLoad (processor, false);
    const auto saved = stateToLoad (processor, state.range (0) != 0);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.setStateInformation (own.getData(), (int) own.getSize());
        state.ResumeTiming();
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
    }
}

void loadStateWithEmbeddedResponse (benchmark::State& state)
{
    TonewickProcessor processor;
    const auto saved = stateWithEmbeddedResponse (processor);

    for (auto _ : state)
        processor.setStateInformation (saved.getData(), (int) saved.getSize());

    state.counters["stateBytes"] = (double) saved.getSize();
}

// A save of that state: what the standalone application asks for to keep its settings current.
void saveStateWithEmbeddedResponse (benchmark::State& state)
{
    TonewickProcessor processor;
    const auto saved = stateWithEmbeddedResponse (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
        state.counters["stateBytes"] = (double) block.getSize();
    }
}

void loadStateWithCopiedGraphNodes (benchmark::State& state)
{
    TonewickProcessor processor;
    auto xml = stateXmlOf (processor);
    auto* graph = xml->getChildByName ("FILTERGRAPH");

    juce::Array<juce::XmlElement*> originals;
    for (auto* filter : graph->getChildWithTagNameIterator ("FILTER"))
        originals.add (filter);

    int uid = 1000;
    for (int copy = 0; copy < (int) state.range (0); ++copy)
        for (auto* filter : originals)
        {
            auto* duplicate = new juce::XmlElement (*filter);
            for (auto* property : duplicate->getChildWithTagNameIterator ("PROPERTY"))
                if (property->getStringAttribute ("name") == "uid")
                    property->setAttribute ("value", ++uid);
            graph->addChildElement (duplicate);
        }

    const auto saved = binaryOf (*xml);

    for (auto _ : state)
        processor.setStateInformation (saved.getData(), (int) saved.getSize());

    state.counters["stateBytes"] = (double) saved.getSize();
}
} // namespace

BENCHMARK (firstStateLoad)->ArgName ("anotherPreset")->Arg (0)->Arg (1)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (laterStateLoads)->ArgName ("anotherPreset")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (loadStateWithEmbeddedResponse)->Unit (benchmark::kMillisecond);
BENCHMARK (saveStateWithEmbeddedResponse)->Unit (benchmark::kMillisecond);
BENCHMARK (loadStateWithCopiedGraphNodes)->Arg (0)->Arg (100)->Unit (benchmark::kMillisecond);
