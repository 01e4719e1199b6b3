#pragma once

#include "common/TestProcessorBase.h"

/** A module for graph tests: keeps a text as its state and accepts one or two channels per bus
    (or none), and optionally lets buses be added and removed. */
class GraphTestModule : public test_support::TestProcessorBase
{
public:
    explicit GraphTestModule (juce::String moduleName, bool busesCanChange = false)
        : TestProcessorBase (std::move (moduleName),
                             BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          canChangeBuses (busesCanChange)
    {
    }

    juce::String state;
    int setStateCalls = 0;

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
    bool canChangeBuses;
};
