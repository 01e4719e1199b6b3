#include "PluginStateTestSupport.h"

#include "Tonewick_core/state/StateAudioCoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace plugin_state_test;

namespace
{
/** The product with a block of its own in the state, as an edition with developer settings has. */
class ProcessorWithChildState : public TonewickProcessor
{
public:
    void getChildClassStateInformation (juce::MemoryBlock& block) override { block = childBlock; }
    void setChildClassStateInformation (const void* data, int size) override
    {
        received = juce::MemoryBlock (data, (size_t) size);
        ++timesReceived;
    }

    juce::MemoryBlock childBlock, received;
    int timesReceived = 0;
};

juce::StringArray attributeNamesOf (const juce::XmlElement& xml)
{
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));
    return names;
}

juce::StringArray childTagsOf (const juce::XmlElement& xml)
{
    juce::StringArray tags;
    for (auto* child : xml.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

juce::RangedAudioParameter& outputGain (TonewickProcessor& processor)
{
    return *processor.parameters.getParameter (KorvaneDigital::Core::Params::OUTPUT_GAIN_ID.getParamID());
}
} // namespace

TEST (PluginState, SavesEveryAttributeInOrderAndRestoresThemInAFreshInstance)
{
    const ResponseFile file (makeResponse (12000), 44100.0);

    ProcessorWithChildState first;
    ASSERT_TRUE (first.setCustomIRPath (file.path()));
    first.uiWidth = 777;
    first.setMonoOn (false);
    first.setUltraQualityOn (false);
    first.cabIrValue = (int) CabProcessor::thirdCabinet;
    outputGain (first).setValueNotifyingHost (0.25f);
    const juce::uint8 childBytes[] = { 1, 0, 2, 0, 255 };
    first.childBlock = juce::MemoryBlock (childBytes, sizeof (childBytes));

    const auto saved = stateOf (first);
    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TonewickState");
    EXPECT_EQ (attributeNamesOf (*xml).joinIntoString (" "),
               "versionNumber uiWidth monoOn cabIrValue ultraQualityOn customIrPath customIrWavData customIrSampleRate childState");
    EXPECT_EQ (childTagsOf (*xml).joinIntoString (" "), "PARAMETERS FILTERGRAPH");
    EXPECT_EQ (xml->getStringAttribute ("versionNumber"), "1.0.213");
    EXPECT_EQ (xml->getStringAttribute ("customIrSampleRate"), "44100.0");

    ProcessorWithChildState second;
    load (second, saved);

    EXPECT_FALSE (second.isSuspended());
    EXPECT_EQ (second.uiWidth, 777);
    EXPECT_FALSE (second.getIsMono());
    EXPECT_FALSE (second.getIsUltraQualityOn());
    EXPECT_EQ (second.cabIrValue.load(), (int) CabProcessor::thirdCabinet);
    EXPECT_EQ (second.cabProcessor->getSelectedIndex(), (int) CabProcessor::thirdCabinet);
    EXPECT_FLOAT_EQ (outputGain (second).getValue(), 0.25f);
    EXPECT_EQ (juce::String (second.getCustomIRPath()), file.path());
    EXPECT_EQ (second.getCustomImpulseResponse().getSampleRate(), 44100.0);
    EXPECT_TRUE (sameSamples (second.getCustomImpulseResponse().getSamples(), 0, first.getCustomImpulseResponse().getSamples(), 0));
    EXPECT_NE (second.cabProcessor->getCustomImpulseResponse(), nullptr); // ready for a choice of index 2
    EXPECT_EQ (second.timesReceived, 1);
    EXPECT_EQ (second.received, first.childBlock);

    second.childBlock = second.received;
    EXPECT_EQ (stateOf (second), saved);
}

TEST (PluginState, ChildStateIsWrittenOnlyWhenTheProductHasABlock)
{
    ProcessorWithChildState first;
    const auto xml = stateXmlOf (first);
    EXPECT_FALSE (xml->hasAttribute ("childState"));

    ProcessorWithChildState second;
    load (second, *xml);
    EXPECT_EQ (second.timesReceived, 0);

    // A block that does not decode is not handed on; the rest of the state still loads.
    auto corrupt = std::make_unique<juce::XmlElement> (*xml);
    corrupt->setAttribute ("childState", "99999999.AAAA");
    corrupt->setAttribute ("uiWidth", 640);
    load (second, *corrupt);
    EXPECT_EQ (second.timesReceived, 0);
    EXPECT_EQ (second.uiWidth, 640);
}

TEST (PluginState, MissingAttributesTakeTheirDefaultsAndOnlyALoadedStateIsAnnounced)
{
    TonewickProcessor processor;
    processor.setMonoOn (false);
    processor.setUltraQualityOn (false);
    processor.cabIrValue = 3;
    int announced = 0;
    processor.onSetStateUpdate = [&announced] { ++announced; };

    juce::XmlElement bare ("TonewickState");
    bare.setAttribute ("versionNumber", "1.0.213");
    load (processor, bare);

    EXPECT_EQ (processor.uiWidth, 1000);
    EXPECT_TRUE (processor.getIsMono());
    EXPECT_TRUE (processor.getIsUltraQualityOn());
    EXPECT_EQ (processor.cabIrValue.load(), 0);
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_EQ (announced, 1);

    juce::XmlElement otherRoot ("SomethingElse");
    otherRoot.setAttribute ("versionNumber", "1.0.213");
    load (processor, otherRoot);
    load (processor, juce::MemoryBlock ("not a state", 11));
    EXPECT_EQ (announced, 1);
    EXPECT_FALSE (processor.isSuspended());
}

TEST (PluginState, AStereoResponseIsSavedAsItsFirstChannel)
{
    const auto stereo = makeResponse (9600, 2);
    const ResponseFile file (stereo, 48000.0);

    TonewickProcessor first;
    ASSERT_TRUE (first.setCustomIRPath (file.path()));
    EXPECT_EQ (first.getCustomImpulseResponse().getSamples().getNumChannels(), 2);

    TonewickProcessor second;
    load (second, stateOf (first));

    const auto& reloaded = second.getCustomImpulseResponse().getSamples();
    ASSERT_EQ (reloaded.getNumChannels(), 1);
    EXPECT_TRUE (sameSamples (reloaded, 0, stereo, 0));
    EXPECT_EQ (second.cabIrValue.load(), (int) CabProcessor::customCabinet);
}

TEST (PluginState, NoResponseSavesEmptyTextAndLoadsAsNone)
{
    TonewickProcessor first;
    const auto xml = stateXmlOf (first);
    EXPECT_TRUE (xml->hasAttribute ("customIrWavData"));
    EXPECT_EQ (xml->getStringAttribute ("customIrWavData"), "");

    // A state without a response replaces the one held, as the project had none.
    const ResponseFile file (makeResponse (4800), 48000.0);
    TonewickProcessor second;
    ASSERT_TRUE (second.setCustomIRPath (file.path()));
    load (second, *xml);

    EXPECT_EQ (second.getCustomImpulseResponse().getSamples().getNumSamples(), 0);
    EXPECT_FALSE (second.getCustomImpulseResponse().hasResponse());
    EXPECT_EQ (juce::String (second.getCustomIRPath()), "");
}

TEST (PluginState, AnEmbeddedResponseOutsideTheLimitsIsRefusedAndThePreviousOneKept)
{
    const ResponseFile previousFile (makeResponse (4800), 48000.0);
    const auto goodText = audioBufferToBase64 (makeResponse (2400), 48000.0);

    const struct
    {
        const char* name;
        juce::String text;
        double rate;
    } cases[] = {
        { "rate 0", goodText, 0.0 },
        { "rate 4 kHz", goodText, 4000.0 },
        { "rate 1 GHz", goodText, 1.0e9 },
        { "negative rate", goodText, -48000.0 },
        { "rate not a number", goodText, std::numeric_limits<double>::quiet_NaN() },
        { "text that is not base-64", "not base 64 at all", 48000.0 },
        { "a byte count the text cannot carry", "2000000000.AAAAAAAA", 48000.0 },
        { "a WAV that claims 1 GHz", test_support::makeWavImage (makeResponse (2400), 1.0e9).toBase64Encoding(), 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setCustomIRPath (previousFile.path()));

        auto xml = stateXmlOf (processor);
        xml->setAttribute ("customIrWavData", c.text);
        xml->setAttribute ("customIrSampleRate", c.rate);
        xml->setAttribute ("customIrPath", "/somewhere/else.wav");
        load (processor, *xml);

        EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), 4800);
        EXPECT_EQ (processor.getCustomImpulseResponse().getSampleRate(), 48000.0);
        EXPECT_EQ (juce::String (processor.getCustomIRPath()), previousFile.path());
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST (PluginState, AnEmbeddedResponseIsCutToOneSecond)
{
    TonewickProcessor processor;
    auto xml = stateXmlOf (processor);
    xml->setAttribute ("customIrWavData", audioBufferToBase64 (makeResponse (3 * 48000), 48000.0));
    xml->setAttribute ("customIrSampleRate", 48000.0);
    load (processor, *xml);

    EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), 48000);
}

TEST (PluginState, ParameterValuesThatAreNotFiniteNeverReachAParameter)
{
    for (const auto* value : { "nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (value);
        TonewickProcessor processor;
        outputGain (processor).setValueNotifyingHost (0.25f);
        const auto before = outputGain (processor).getValue();

        auto xml = stateXmlOf (processor);
        for (auto* param : xml->getChildByName ("PARAMETERS")->getChildIterator())
            param->setAttribute ("value", value);

        load (processor, *xml);

        EXPECT_FLOAT_EQ (outputGain (processor).getValue(), before);
        for (auto* parameter : processor.juce::AudioProcessor::getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);
    }
}

TEST (PluginState, ACabinetChoiceFromTheBlockPathAndAResponseLoadNeverLeaveTheModuleOutOfStep)
{
    const ResponseFile file (makeResponse (2400), 48000.0);
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });

    // The editor's choices land in cabIrValue for the block path while responses load here.
    for (int round = 0; round < 40; ++round)
    {
        processor.cabIrValue = round % 2 == 0 ? (int) CabProcessor::noCabinet : (int) CabProcessor::secondCabinet;
        ASSERT_TRUE (processor.setCustomIRPath (file.path()));
    }

    stop = true;
    audio.join();

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);
    EXPECT_EQ (processor.appliedCabIrValue.load(), (int) CabProcessor::customCabinet);
    EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), (int) CabProcessor::customCabinet);
}

TEST (PluginState, TheProductsDeveloperTreesRideAlongAsTheChildState)
{
    TonewickProcessor first;
    first.getDeveloperTrees().odPedalDev.setProperty ("inputDB", -4.5, nullptr);

    const auto saved = stateOf (first);
    EXPECT_TRUE (xmlOf (saved)->getStringAttribute ("childState").isNotEmpty());

    TonewickProcessor second;
    load (second, saved);
    EXPECT_DOUBLE_EQ ((double) second.getDeveloperTrees().odPedalDev["inputDB"], -4.5);
    EXPECT_EQ (stateOf (second), saved);
}

TEST (PluginState, ACabinetTheModuleRefusesChangesNothingAnywhere)
{
    // 2 without a user's response, and numbers no cabinet has: from a state or from the editor's
    // write that the block path hands over, the processor, the cabinet module and the room keep
    // the previous choice ("no cabinet" here, so a cabinet wrongly taken on would show).
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    const auto playBlock = [&] {
        buffer.clear();
        processor.processBlock (buffer, midi);
    };

    processor.cabIrValue = (int) CabProcessor::noCabinet;
    playBlock();

    const auto expectNoCabinetEverywhere = [&] (const char* how) {
        SCOPED_TRACE (how);
        EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::noCabinet);
        EXPECT_EQ (processor.appliedCabIrValue.load(), (int) CabProcessor::noCabinet);
        EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), (int) CabProcessor::noCabinet);
        EXPECT_TRUE ((bool) processor.guiState.getProperty (TonewickProcessorBase::cabIsOffPropertyId));
        EXPECT_FALSE (processor.getDeveloperTrees().roomReverbState.cabinetOn.load());
        EXPECT_EQ (stateXmlOf (processor)->getIntAttribute ("cabIrValue"), (int) CabProcessor::noCabinet);
    };

    expectNoCabinetEverywhere ("before");
    const auto refusalsBefore = processor.cabProcessor->getRefusedSelectionCount();

    for (const auto refused : { (int) CabProcessor::customCabinet, 5, 7, -1, 1000000 })
    {
        SCOPED_TRACE (refused);

        auto xml = stateXmlOf (processor);
        xml->setAttribute ("cabIrValue", refused);
        load (processor, *xml);
        playBlock();
        expectNoCabinetEverywhere ("from a state");

        processor.cabIrValue = refused;
        playBlock();
        playBlock();
        expectNoCabinetEverywhere ("from the block path");
    }

    // The block path's refusals are counted, for the message thread to read.
    EXPECT_EQ (processor.cabProcessor->getRefusedSelectionCount(), refusalsBefore + 5);

    // A cabinet it can play is still taken, everywhere.
    auto xml = stateXmlOf (processor);
    xml->setAttribute ("cabIrValue", (int) CabProcessor::thirdCabinet);
    load (processor, *xml);
    playBlock();
    EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), (int) CabProcessor::thirdCabinet);
    EXPECT_FALSE ((bool) processor.guiState.getProperty (TonewickProcessorBase::cabIsOffPropertyId));
    EXPECT_TRUE (processor.getDeveloperTrees().roomReverbState.cabinetOn.load());
}

TEST (PluginState, ASavedEditorWidthIsKeptWithinTheEditorsLimits)
{
    TonewickProcessor processor;
    struct Case { const char* saved; int expected; };

    for (const auto& c : { Case { "777", 777 }, Case { "502", 502 }, Case { "5020", 5020 }, Case { "-2147483648", 502 },
                           Case { "0", 502 }, Case { "100000", 5020 }, Case { "2147483647", 5020 }, Case { "wide", 502 } })
    {
        SCOPED_TRACE (c.saved);
        auto xml = stateXmlOf (processor);
        xml->setAttribute ("uiWidth", c.saved);
        load (processor, *xml);
        EXPECT_EQ (processor.uiWidth, c.expected);
    }
}
