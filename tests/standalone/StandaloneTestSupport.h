#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace StandaloneTestSupport
{
/** A stereo processor that counts the state bytes it was given and opens a resizable editor. */
class StereoTestProcessor : public juce::AudioProcessor
{
public:
    StereoTestProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        createdWrapperType = wrapperType;
    }

    const juce::String getName() const override { return "Stereo test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& data) override { data.append (stateText.toRawUTF8(), stateText.getNumBytesAsUTF8()); }
    void setStateInformation (const void* data, int size) override
    {
        stateText = juce::String::fromUTF8 (static_cast<const char*> (data), size);
        ++stateLoads;
    }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override
    {
        struct Editor : juce::AudioProcessorEditor
        {
            explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
            {
                setResizable (true, false);
                setResizeLimits (600, 400, 1200, 800);
                setSize (600, 400);
            }
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
        };
        return new Editor (*this);
    }

    juce::String stateText { "default" };
    int stateLoads = 0;
    WrapperType createdWrapperType = wrapperType_Undefined;
};
} // namespace StandaloneTestSupport
