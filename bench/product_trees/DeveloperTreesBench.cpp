// What the developer trees cost: a parameter reaction as host automation runs it (per change,
// on the audio thread), and a whole child-state save and restore (per state load).
#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"
#include "dev_trees/DeveloperTrees.h"
#include "parameters/ProductParameters.h"

#include <benchmark/benchmark.h>

namespace
{
/** The product's parameter tree on a processor that does nothing else. */
class Host : public kx::PlainEffectProcessor
{
public:
    Host() : parameters (*this, nullptr, "PARAMETERS", TonewickGemel::createProductParameterLayout()) {}
    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    juce::AudioProcessorValueTreeState parameters;
};

struct Setup
{
    Host host;
    Tuner tuner;
    TonewickGemel::DeveloperTrees trees { { host.parameters, tuner } };
};

void parameterReaction (benchmark::State& state)
{
    Setup s;
    auto* size = s.host.parameters.getParameter (REVERB_SIZE_ID.getParamID());
    auto* pedal = s.host.parameters.getParameter (PEDAL_ID.getParamID());
    float value = 0.0f;

    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.01f;
        s.trees.handleParameterValueChanged (size->getParameterIndex(), value);
        s.trees.handleParameterValueChanged (pedal->getParameterIndex(), value);
        benchmark::DoNotOptimize (s.trees.sharedReverbSize.load());
    }
}
BENCHMARK (parameterReaction);

void childStateRoundTrip (benchmark::State& state)
{
    Setup s;
    juce::MemoryBlock block;

    for (auto _ : state)
    {
        s.trees.getChildClassStateInformation (block);
        s.trees.setChildClassStateInformation (block.getData(), (int) block.getSize());
    }
    state.counters["bytes"] = (double) block.getSize();
}
BENCHMARK (childStateRoundTrip)->Unit (benchmark::kMicrosecond);
} // namespace
