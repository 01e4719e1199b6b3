/*
 * Gives tests a stereo processor whose whole state is one piece of text. Saving writes that text
 * out, and loading replaces it and raises a counter, so a test can see what arrived and how often.
 * The reporting load filters first, then hands over to the plain one.
 */
#pragma once

#include "KX_core/processor/StateLoadReporting.h"
#include "common/TestProcessorBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace StandaloneTestSupport
{
/** A stereo processor that counts the state bytes it was given and opens a resizable editor.
    It refuses, as the product does with what is not its state, any state that begins "refuse". */
class StereoTestProcessor : public test_support::TestProcessorBase,
                            public kx::StateLoadReporting
{
public:
    StereoTestProcessor()
        : TestProcessorBase ("Stereo test", BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // JUCE fills in wrapperType while the base is constructed, so this records the type
        // announced for this instance, or wrapperType_Undefined.
        createdWrapperType = wrapperType;
    }

    // Appends after whatever the block already holds, without a terminating null: "default" adds
    // seven bytes.
    void getStateInformation (juce::MemoryBlock& data) override { data.append (stateText.toRawUTF8(), stateText.getNumBytesAsUTF8()); }
    // Checks nothing: a direct call stores and counts even text that begins "refuse".
    void setStateInformation (const void* data, int size) override
    {
        stateText = juce::String::fromUTF8 (static_cast<const char*> (data), size);
        ++stateLoads;
    }

    juce::Result loadStateReportingResult (const void* data, int size) override
    {
        // Tested before anything is stored, so a refusal leaves stateText and stateLoads
        // untouched; the match is case-sensitive, so "Refuse" loads.
        if (juce::String::fromUTF8 (static_cast<const char*> (data), size).startsWith ("refuse"))
            return juce::Result::fail ("it is not a saved state of " + getName());

        setStateInformation (data, size);
        return juce::Result::ok();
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
                // Opens at the lower limit, so the editor can grow but not shrink.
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
