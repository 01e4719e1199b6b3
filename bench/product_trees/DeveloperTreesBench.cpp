// What the developer trees cost: a parameter reaction as host automation runs it (per change,
// on the audio thread), and a whole child-state save and restore (per state load).
#include "dev_trees/DeveloperTrees.h"
#include "parameters/ProductParameters.h"

#include <benchmark/benchmark.h>

namespace
{
class Host : public juce::AudioProcessor
{
public:
    Host() : parameters (*this, nullptr, "PARAMETERS", TonewickGemel::createProductParameterLayout()) {}
    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};

struct Setup
{
    juce::ScopedJuceInitialiser_GUI juce;
    Host host;
    Tuner tuner;
    TonewickGemel::DeveloperTrees trees { { host.parameters, tuner } };
};

Setup& setup()
{
    static Setup s;
    return s;
}

void parameterReaction (benchmark::State& state)
{
    auto& s = setup();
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
    auto& s = setup();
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
