// Costs of the plug-in state: loading and saving a state that embeds a one-second response, and
// loading a state whose graph holds hundreds of copies of every saved node.

#include <benchmark/benchmark.h>

#include "TonewickProcessor.h"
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

BENCHMARK (loadStateWithEmbeddedResponse)->Unit (benchmark::kMillisecond);
BENCHMARK (saveStateWithEmbeddedResponse)->Unit (benchmark::kMillisecond);
BENCHMARK (loadStateWithCopiedGraphNodes)->Arg (0)->Arg (100)->Unit (benchmark::kMillisecond);
