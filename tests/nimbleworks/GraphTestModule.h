#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A module for graph tests: keeps a text as its state and accepts one or two channels per bus
    (or none), and optionally lets buses be added and removed. */
class GraphTestModule : public juce::AudioProcessor
{
public:
    explicit GraphTestModule (juce::String moduleName, bool busesCanChange = false)
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          name (std::move (moduleName)), canChangeBuses (busesCanChange)
    {
    }

    juce::String state;
    int setStateCalls = 0;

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

    void getStateInformation (juce::MemoryBlock& block) override
    {
        block.replaceAll (state.toRawUTF8(), state.getNumBytesAsUTF8());
    }

    void setStateInformation (const void* data, int size) override
    {
        ++setStateCalls;
        state = juce::String::fromUTF8 (static_cast<const char*> (data), size);
    }

    bool canAddBus (bool) const override { return canChangeBuses; }
    bool canRemoveBus (bool) const override { return canChangeBuses; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        for (const auto* buses : { &layout.inputBuses, &layout.outputBuses })
            for (const auto& set : *buses)
                if (set.size() > 2)
                    return false;
        return true;
    }

private:
    juce::String name;
    bool canChangeBuses;
};
