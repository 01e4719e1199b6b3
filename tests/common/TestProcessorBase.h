#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace test_support
{
/** The least of a juce::AudioProcessor: silent, no editor, no programs, no state. Tests derive
    from it for a processor that owns parameters or stands in a graph, and override what they use. */
class TestProcessorBase : public juce::AudioProcessor
{
public:
    explicit TestProcessorBase (juce::String processorName = "TestProcessor",
                                const BusesProperties& buses = BusesProperties())
        : AudioProcessor (buses), name (std::move (processorName))
    {
    }

    const juce::String getName() const override { return name; }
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

private:
    const juce::String name;
};
} // namespace test_support
