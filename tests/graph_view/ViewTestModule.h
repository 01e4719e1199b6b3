/*
 * A processor whose answers to the host are set by an Options value, so that a test can stage
 * cases such as a failing editor or an empty program list. The overrides read the stored options
 * at each call, while the parameters are fixed in the constructor. What the graph or a window does
 * to the module is recorded in public fields, which tests read directly.
 */
#pragma once

#include "common/TestProcessorBase.h"

/** A module for the graph view's tests: configurable buses, MIDI, editor, programs, parameters
    and a bypass parameter; keeps the bytes of its last state as its state. */
class ViewTestModule : public test_support::TestProcessorBase
{
public:
    using Buses = BusesProperties;

    /* The defaults describe a stereo effect without MIDI, editor or bypass parameter and with one
       program; a test changes only what it needs. */
    struct Options
    {
        juce::String name = "Module";
        BusesProperties buses = BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
        bool midiIn = false, midiOut = false;
        bool hasEditor = false, editorCreationFails = false;
        int numPrograms = 1;
        bool withBypass = false;
    };

    explicit ViewTestModule (Options o)
        : TestProcessorBase (o.name, o.buses), options (o)
    {
        /* The bypass parameter is added first, so `gain` has index 1 with it and index 0 without
           it. Log lines that show "[0]" for the gain rely on this order. */
        if (options.withBypass)
            addParameter (bypass = new juce::AudioParameterBool ({ "bypass", 1 }, "Bypass", false));

        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f));
    }

    bool acceptsMidi() const override { return options.midiIn; }
    bool producesMidi() const override { return options.midiOut; }
    bool hasEditor() const override { return options.hasEditor; }

    /* Ownership of the editor passes to the caller. A null result can occur even though
       `hasEditor` says true, when `editorCreationFails` is set. */
    juce::AudioProcessorEditor* createEditor() override
    {
        if (options.editorCreationFails)
            return nullptr;

        auto* editor = new juce::GenericAudioProcessorEditor (*this);
        editor->setName ("own editor");
        return editor;
    }

    int getNumPrograms() override { return options.numPrograms; }
    int getCurrentProgram() override { return currentProgram; }
    /* Stores the index as given, with no range check, so a test sees exactly what was asked for. */
    void setCurrentProgram (int index) override { currentProgram = index; }
    const juce::String getProgramName (int index) override { return "Program " + juce::String (index + 1); }

    /* Null unless the options ask for a bypass parameter. */
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass; }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    void getStateInformation (juce::MemoryBlock& block) override { block = state; }

    void setStateInformation (const void* data, int size) override
    {
        ++setStateCalls;
        /* Copies the bytes, so the caller's buffer may go away afterwards. The old state is
           replaced as a whole, not merged. */
        state = juce::MemoryBlock (data, (size_t) size);
    }

    Options options;
    /* Both parameters are owned by the processor once added; these pointers only give access and
       must not be deleted. */
    juce::AudioParameterBool* bypass = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
    juce::MemoryBlock state;
    int setStateCalls = 0;
    int currentProgram = 0;
};
