#include <gtest/gtest.h>

#include "TonewickProcessor.h"

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return layout;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** Fills input channel c with the constant inputs[c] and returns the processed buffer. */
juce::AudioBuffer<float> processConstant (TonewickProcessor& processor, std::vector<float> inputs, int numSamples)
{
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), numSamples);
    buffer.clear();
    for (size_t c = 0; c < inputs.size(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer ((int) c), inputs[c], numSamples);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

std::unique_ptr<juce::XmlElement> stateXmlOf (TonewickProcessor& processor)
{
    const auto state = stateOf (processor);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

TEST (TonewickProcessor, RoutesEachChannelConfigurationThroughTheGraph)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
        bool mono;
        std::vector<float> in, expectedOut;
    };

    const auto k = std::pow (10.0f, -0.3f);
    const Case cases[] = {
        { "mono", 1, 1, true, { 0.5f }, { 0.5f } },
        { "mono to stereo from one input", 1, 2, false, { 0.5f }, { 0.5f, 0.5f } },
        { "mono to stereo from two inputs sums them at -6 dB", 2, 2, true, { 0.5f, 0.25f }, { 0.75f * k, 0.75f * k } },
        { "stereo keeps the channels apart", 2, 2, false, { 0.5f, 0.25f }, { 0.5f, 0.25f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));
        processor.setMonoOn (c.mono);
        processor.prepareToPlay (48000.0, 256);

        const auto out = processConstant (processor, c.in, 256);

        // The amplifier's resampling delays the signal by a few samples.
        for (int channel = 0; channel < c.outputs; ++channel)
            EXPECT_NEAR (out.getSample (channel, 255), c.expectedOut[(size_t) channel], 1.0e-3f);
    }
}

TEST (TonewickProcessor, BlockLongerThanPreparedIsProcessedWhole)
{
    TonewickProcessor processor;
    processor.setMonoOn (false);
    processor.prepareToPlay (44100.0, 64);

    const auto out = processConstant (processor, { 0.25f, -0.5f }, 1000);

    EXPECT_NEAR (out.getSample (0, 999), 0.25f, 1.0e-3f);
    EXPECT_NEAR (out.getSample (1, 999), -0.5f, 1.0e-3f);
    EXPECT_NEAR (out.getMagnitude (0, 0, 1000), 0.25f, 1.0e-3f);
}

TEST (TonewickProcessor, EmptyBlocksAndUnpreparedProcessingAreHarmless)
{
    TonewickProcessor processor;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> unprepared (2, 32);
    unprepared.clear();
    unprepared.setSample (0, 0, 1.0f);
    processor.processBlock (unprepared, midi);
    EXPECT_FLOAT_EQ (unprepared.getMagnitude (0, 32), 0.0f);

    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    juce::AudioBuffer<float> noChannels;
    processor.processBlock (noChannels, midi);
}

TEST (TonewickProcessor, StateRoundTripRestoresParametersAndMonoMode)
{
    TonewickProcessor first;
    first.setUltraQualityOn (false);
    first.setMonoOn (false);
    const auto saved = stateOf (first);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TonewickState");
    EXPECT_EQ (xml->getStringAttribute ("versionNumber"), "1.0.213");
    EXPECT_NE (xml->getChildByName ("PARAMETERS"), nullptr);
    EXPECT_NE (xml->getChildByName ("FILTERGRAPH"), nullptr);

    TonewickProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FALSE (second.getIsUltraQualityOn());
    EXPECT_FALSE (second.getIsMono());
    EXPECT_FALSE (second.isSuspended());
    EXPECT_EQ (stateXmlOf (second)->toString(), xml->toString());
    EXPECT_EQ (stateOf (second), saved);
}

TEST (TonewickProcessor, BadStatesChangeNothing)
{
    TonewickProcessor reference;
    const auto good = stateOf (reference);
    const auto goodXml = stateXmlOf (reference);

    const auto withRootTag = [&] (const char* tag) {
        auto xml = std::make_unique<juce::XmlElement> (*goodXml);
        xml->setTagName (tag);
        return binaryOf (*xml);
    };

    const auto withQualityValue = [&] (const char* value) {
        auto xml = std::make_unique<juce::XmlElement> (*goodXml);
        for (auto* param : xml->getChildByName ("PARAMETERS")->getChildIterator())
            param->setAttribute ("value", value);
        return binaryOf (*xml);
    };

    juce::XmlElement noVersion (*goodXml);
    noVersion.removeAttribute ("versionNumber");

    juce::XmlElement hostileGraph (*goodXml);
    hostileGraph.deleteAllChildElementsWithTagName ("FILTERGRAPH");
    hostileGraph.addChildElement (juce::parseXML (R"(<FILTERGRAPH>
        <FILTER><PROPERTY name="uid" type="int" value="1"/><PROPERTY name="factoryId" type="int" value="999"/></FILTER>
        <FILTER><PROPERTY name="uid" type="int" value="2"/><PROPERTY name="factoryId" type="int" value="1"/>
                <STATE>@@@@</STATE><LAYOUT><INPUTS><BUS index="-5" LAYOUT="nonsense"/></INPUTS></LAYOUT></FILTER>
        <CONNECTION srcFilter="77" srcChannel="4096" dstFilter="-1" dstChannel="9"/></FILTERGRAPH>)").release());

    const char garbageBytes[] = "this is not a state at all, just text";
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "garbage", juce::MemoryBlock (garbageBytes, sizeof (garbageBytes)) },
        { "truncated", truncated },
        { "a single byte", juce::MemoryBlock (good.getData(), 1) },
        { "another root", withRootTag ("SomethingElse") },
        { "root in other case", withRootTag ("tonewickstate") },
        { "no version", binaryOf (noVersion) },
        { "a parameter value that is not a number", withQualityValue ("nan") },
        { "an infinite parameter value", withQualityValue ("1e999") },
        { "a hostile graph", binaryOf (hostileGraph) },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        TonewickProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        const auto before = stateOf (processor);

        processor.setStateInformation (data.getData(), (int) data.getSize());

        EXPECT_EQ (stateOf (processor), before);
        EXPECT_FALSE (processor.isSuspended());
        EXPECT_TRUE (processor.getIsUltraQualityOn());

        // And the processor still passes audio.
        const auto out = processConstant (processor, { 0.5f, 0.5f }, 64);
        EXPECT_GT (out.getMagnitude (0, 64), 0.0f);
    }

    TonewickProcessor processor;
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (processor), good);
}

TEST (TonewickProcessor, OffersJucesGenericEditor)
{
    TonewickProcessor processor;
    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    processor.editorBeingDeleted (editor.get());
}
