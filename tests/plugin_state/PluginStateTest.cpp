/*
 * Saves the product's state, edits it as XML, loads it again and checks settings, parameters,
 * impulse response, cabinet and sound. stateOf gives the saved bytes, stateXmlOf the same as XML,
 * and load takes either. Three values describe the cabinet and have to agree: cabIrValue,
 * appliedCabIrValue and the index selected in the cabinet module. A state load or setCustomIRPath
 * updates the module at once, while a number written straight to cabIrValue reaches it in
 * processBlock, so tests of that route play a block before they look.
 */
#include "PluginStateTestSupport.h"

#include "Tonewick_core/state/StateAudioCoding.h"
#include "common/XmlTestTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace plugin_state_test;
using test_support::countBadSamples;
using test_support::onEveryInput;
using test_support::peakOf;
using test_support::pluckedNote;
using test_support::render;

namespace
{
/** The product with a block of its own in the state, as an edition with developer settings has. */
class ProcessorWithChildState : public TonewickProcessor
{
public:
    void getChildClassStateInformation (juce::MemoryBlock& block) override { block = childBlock; }
    // The data is copied because the pointer belongs to the caller. The count tells a block that
    // was never handed over from one that was empty.
    void setChildClassStateInformation (const void* data, int size) override
    {
        received = juce::MemoryBlock (data, (size_t) size);
        ++timesReceived;
    }

    juce::MemoryBlock childBlock, received;
    int timesReceived = 0;
};

// Names come in document order, so comparing the joined text checks their order as well as their
// presence.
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

// The parameter is dereferenced without a check, so its id has to exist in the product. Its
// getValue and setValueNotifyingHost work on the scale from 0 to 1, not in decibels.
juce::RangedAudioParameter& outputGain (TonewickProcessor& processor)
{
    return *processor.parameters.getParameter (KorvaneDigital::Core::Params::OUTPUT_GAIN_ID.getParamID());
}
} // namespace

TEST (PluginState, SavesEveryAttributeInOrderAndRestoresThemInAFreshInstance)
{
    // 12000 samples at 44.1 kHz are well under a second, so nothing is cut and the samples can be
    // compared whole after the round trip.
    const ResponseFile file (makeResponse (12000), 44100.0);

    ProcessorWithChildState first;
    ASSERT_TRUE (first.setCustomIRPath (file.path()));
    first.uiWidth = 777;
    first.setMonoOn (false);
    first.setUltraQualityOn (false);
    // This has to follow setCustomIRPath, which selects the custom cabinet itself. The state then
    // holds a response that is loaded but not chosen, and both facts must survive the round trip.
    first.cabIrValue = (int) CabProcessor::thirdCabinet;
    outputGain (first).setValueNotifyingHost (0.25f);
    // The zeros in the middle show that the block travels by its length and is not cut short like
    // text at the first zero.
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

    // The second instance would otherwise save without a child state, as its own block is still
    // empty. With the received block in place, its saved bytes must equal the first ones exactly.
    second.childBlock = second.received;
    EXPECT_EQ (stateOf (second), saved);
}

TEST (PluginState, ChildStateIsWrittenOnlyWhenTheProductHasABlock)
{
    ProcessorWithChildState first;
    // childBlock is still empty here, which counts as having no block.
    const auto xml = stateXmlOf (first);
    EXPECT_FALSE (xml->hasAttribute ("childState"));

    ProcessorWithChildState second;
    load (second, *xml);
    EXPECT_EQ (second.timesReceived, 0);

    // A block that does not decode is not handed on; the rest of the state still loads.
    auto corrupt = std::make_unique<juce::XmlElement> (*xml);
    corrupt->setAttribute ("childState", "99999999.AAAA");
    // The width is changed along with the corrupt block, so that 640 at the end proves the load
    // went on past it.
    corrupt->setAttribute ("uiWidth", 640);
    load (second, *corrupt);
    EXPECT_EQ (second.timesReceived, 0);
    EXPECT_EQ (second.uiWidth, 640);
}

TEST (PluginState, MissingAttributesTakeTheirDefaultsAndOnlyALoadedStateIsAnnounced)
{
    TonewickProcessor processor;
    // These values differ from the defaults expected below, so an attribute that is missing and
    // simply skipped would be noticed.
    processor.setMonoOn (false);
    processor.setUltraQualityOn (false);
    processor.cabIrValue = 3;
    int announced = 0;
    processor.onSetStateUpdate = [&announced] { ++announced; };

    juce::XmlElement bare ("TonewickState");
    // Apart from the version nothing is given, so the width of 1000, mono, ultra quality and
    // cabinet 0 have to come from the defaults.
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
    // One state is sound XML under another root, the next is not a state at all. Neither may call
    // onSetStateUpdate, so the count stays at 1.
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
    // Both channels are held while the plugin runs; saving is what reduces the response to one. A
    // project reopened later therefore plays the left channel's response on its own.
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
    // The attribute is present though empty. The load below depends on that text: it means "no
    // response" and is not treated as damaged data, which would keep the response held.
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

    const auto withSample = [] (float value)
    {
        auto response = makeResponse (2400);
        response.setSample (0, 1200, value);
        return audioBufferToBase64 (response, 48000.0);
    };

    // A new AudioBuffer holds undefined samples, so it has to be cleared to be all zeros.
    juce::AudioBuffer<float> zeros (1, 2400);
    zeros.clear();

    // Each row fails for one reason. "2000000000.AAAAAAAA" announces two billion bytes, but its
    // eight characters hold six. 7,999 Hz is one below the 8 kHz that a response file may have,
    // and the last text is one character longer than the limit. In the 1 GHz row the attribute
    // says 48000, so the rate inside the WAV must be what is judged.
    const struct
    {
        const char* name;
        juce::String text;
        double rate;
    } cases[] = {
        { "text that is not base-64", "not base 64 at all", 48000.0 },
        { "a byte count the text cannot carry", "2000000000.AAAAAAAA", 48000.0 },
        { "a WAV that claims 1 GHz", test_support::makeWavImage (makeResponse (2400), 1.0e9).toBase64Encoding(), 48000.0 },
        { "a WAV at 7,999 Hz", test_support::makeWavImage (makeResponse (2400), 7999.0).toBase64Encoding(), 7999.0 },
        { "a NaN", withSample (std::numeric_limits<float>::quiet_NaN()), 48000.0 },
        { "an infinity", withSample (-std::numeric_limits<float>::infinity()), 48000.0 },
        { "all zeros", test_support::makeWavImage (zeros, 48000.0).toBase64Encoding(), 48000.0 },
        { "text longer than any response", juce::String::repeatedString ("A", state_audio::maximumEmbeddedTextLength + 1), 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setCustomIRPath (previousFile.path()));

        // The processor's own state is the starting point, so the response attributes are the sole
        // difference from a state that would load.
        auto xml = stateXmlOf (processor);
        xml->setAttribute ("customIrWavData", c.text);
        xml->setAttribute ("customIrSampleRate", c.rate);
        // Path and samples must be kept or replaced together: taking over this path while keeping
        // the old samples would save a project that names the wrong file.
        xml->setAttribute ("customIrPath", "/somewhere/else.wav");
        load (processor, *xml);

        // The previous response has 4800 samples and those built for the table 2400, so the length
        // shows which one is held.
        EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), 4800);
        EXPECT_EQ (processor.getCustomImpulseResponse().getSampleRate(), 48000.0);
        EXPECT_EQ (juce::String (processor.getCustomIRPath()), previousFile.path());
        EXPECT_FALSE (processor.isSuspended());
    }
}

// JUCE's WAV reader parsed the XML chunks (iXML, axml) of every file it opened, recursing once
// per level of nesting: a response of a few hundred KB inside a shared project, or a user's
// response file, ended the host. The chunks are skipped; the samples load as without them.
TEST (PluginState, AResponseCarryingXmlMetadataLoadsFromAStateAndFromAFileWithoutItsXmlBeingRead)
{
    const auto response = makeResponse (2400);
    const auto wav = test_support::wavWithXmlChunks (test_support::makeWavImage (response, 48000.0),
                                                     test_support::nestedElements (100000, "x"));

    // This processor starts without a response, so the samples compared below can have come from
    // nowhere but the embedded WAV.
    TonewickProcessor fromState;
    auto xml = stateXmlOf (fromState);
    xml->setAttribute ("customIrWavData", wav.toBase64Encoding());
    xml->setAttribute ("customIrSampleRate", 48000.0);
    xml->setAttribute ("cabIrValue", (int) CabProcessor::customCabinet);
    load (fromState, *xml);
    EXPECT_TRUE (sameSamples (fromState.getCustomImpulseResponse().getSamples(), 0, response, 0));
    EXPECT_EQ (fromState.cabIrValue.load(), (int) CabProcessor::customCabinet);

    TonewickProcessor fromFile;
    // The same bytes are now written to disk as they are, metadata included, and take the route of
    // the cabinet menu.
    const ResponseFile file (wav);
    ASSERT_TRUE (fromFile.setCustomIRPath (file.path()));
    EXPECT_TRUE (sameSamples (fromFile.getCustomImpulseResponse().getSamples(), 0, response, 0));
}

TEST (PluginState, TheEmbeddedWavsOwnRateWinsOverTheRateWrittenBesideIt)
{
    const auto response = makeResponse (2400);
    const auto text = audioBufferToBase64 (response, 48000.0);

    // The values run from a believable but wrong rate to ones that are out of range, negative or
    // not a number. None of them may change how the response is read or cause its refusal.
    for (const auto attribute : { 44100.0, 96000.0, 0.0, 4000.0, 1.0e9, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (attribute);
        TonewickProcessor processor;
        auto xml = stateXmlOf (processor);
        xml->setAttribute ("customIrWavData", text);
        xml->setAttribute ("customIrSampleRate", attribute);
        xml->setAttribute ("cabIrValue", (int) CabProcessor::customCabinet);
        load (processor, *xml);

        EXPECT_EQ (processor.getCustomImpulseResponse().getSampleRate(), 48000.0);
        EXPECT_TRUE (sameSamples (processor.getCustomImpulseResponse().getSamples(), 0, response, 0));
        EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);
        // The next save writes the WAV's own rate, so the wrong number beside it does not live on
        // in the project.
        EXPECT_EQ (stateXmlOf (processor)->getDoubleAttribute ("customIrSampleRate"), 48000.0);
    }
}

TEST (PluginState, AResponseThatCouldOnlyGiveBrokenOrNoSoundIsRefusedByTheMenuAndByAState)
{
    const ResponseFile previousFile (makeResponse (4800), 48000.0);

    // The bad sample sits in the second channel, so a check that looked at the first alone would
    // miss it.
    const auto withSample = [] (float value)
    {
        auto response = makeResponse (2400, 2);
        response.setSample (1, 100, value);
        return response;
    };

    juce::AudioBuffer<float> zeros (1, 2400), inaudible (1, 2400);
    zeros.clear();
    inaudible.clear();
    // 20 * log10(0.00005) is about -86 dB. The buffer is not all zeros, so it takes a level check
    // and not a test for zero to refuse it.
    inaudible.setSample (0, 0, 5.0e-5f);

    const struct
    {
        const char* name;
        juce::AudioBuffer<float> response;
    } cases[] = {
        { "a NaN", withSample (std::numeric_limits<float>::quiet_NaN()) },
        { "an infinity", withSample (std::numeric_limits<float>::infinity()) },
        { "all zeros", zeros },
        { "one sample at -86 dB", inaudible },
    };

    // 9600 samples are 0.2 s at 48 kHz, or 150 blocks of 64.
    const auto note = pluckedNote (48000.0, 9600);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        ASSERT_TRUE (processor.setCustomIRPath (previousFile.path()));

        // Called after each of the two routes. It also plays a note through the cabinet, because a
        // response can look unchanged in the processor while the sound is already damaged.
        const auto keptThePreviousResponse = [&]
        {
            EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), 4800);
            EXPECT_EQ (juce::String (processor.getCustomIRPath()), previousFile.path());
            EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);

            const auto output = render (processor, onEveryInput (processor, note), 64);
            EXPECT_EQ (countBadSamples (output, output.getNumChannels(), output.getNumSamples()), 0);
            // A peak above -60 dB shows that the cabinet passes sound; output that was silent
            // throughout would satisfy the check for bad samples.
            EXPECT_GT (peakOf (output, output.getNumChannels(), 0, output.getNumSamples()), 1.0e-3f);
        };

        // Through the cabinet menu.
        const ResponseFile badFile (c.response, 48000.0);
        EXPECT_FALSE (processor.setCustomIRPath (badFile.path()));
        // The value 1 is the flag for a failed load, as in the tests of the response file. It is
        // read here, before the state is loaded, so it belongs to the menu route.
        EXPECT_EQ (raisedFlags (processor), 1);
        keptThePreviousResponse();

        // Through a project that embeds it.
        auto xml = stateXmlOf (processor);
        xml->setAttribute ("customIrWavData", test_support::makeWavImage (c.response, 48000.0).toBase64Encoding());
        // The path leads to the broken file too, so falling back from the embedded data to the
        // file gives no usable response either.
        xml->setAttribute ("customIrPath", badFile.path());
        load (processor, *xml);
        keptThePreviousResponse();
    }
}

TEST (PluginState, AStateNamingTheUsersCabinetWithoutItsResponseLeavesStateAndSoundAgreeing)
{
    const ResponseFile previousFile (makeResponse (4800), 48000.0);
    const ResponseFile namedFile (makeResponse (2400), 48000.0);
    auto withNaN = makeResponse (2400);
    withNaN.setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
    const ResponseFile brokenFile (withNaN, 48000.0);

    // With no embedded samples the path decides. If it cannot be loaded, the previous response
    // goes as well and the cabinet is switched off. That differs from embedded data that is
    // present but refused, where the previous response stays.
    const struct
    {
        const char* name;
        juce::String path;
        int cabinet, samples;
    } cases[] = {
        { "the file it names is loaded", namedFile.path(), CabProcessor::customCabinet, 2400 },
        { "a file that is gone: no cabinet", "/nonexistent/folder/cabinet.wav", CabProcessor::noCabinet, 0 },
        { "no file at all: no cabinet", "", CabProcessor::noCabinet, 0 },
        { "a file holding a NaN: no cabinet", brokenFile.path(), CabProcessor::noCabinet, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        ASSERT_TRUE (processor.setCustomIRPath (previousFile.path()));

        auto xml = stateXmlOf (processor);
        // The state was saved with the custom cabinet chosen, since setCustomIRPath selects it.
        // Emptying the samples leaves that choice without the response it needs.
        xml->setAttribute ("customIrWavData", "");
        xml->setAttribute ("customIrPath", c.path);
        load (processor, *xml);

        EXPECT_EQ (processor.cabIrValue.load(), c.cabinet);
        EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), c.cabinet);
        EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), c.samples);

        // What is saved next is what plays now.
        const auto saved = stateXmlOf (processor);
        EXPECT_EQ (saved->getIntAttribute ("cabIrValue"), c.cabinet);
        // Samples are embedded exactly when the custom cabinet is the one in use, so reopening
        // this save cannot ask for a cabinet that has no response.
        EXPECT_EQ (saved->getStringAttribute ("customIrWavData").isNotEmpty(), c.cabinet == CabProcessor::customCabinet);
    }
}

TEST (PluginState, AnEmbeddedResponseIsCutToOneSecond)
{
    TonewickProcessor processor;
    auto xml = stateXmlOf (processor);
    // 144000 samples go in and 48000 remain, the same cut of one second that a response file gets.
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
        // The gain is moved to a known value first, so that keeping the current value is what gets
        // checked.
        outputGain (processor).setValueNotifyingHost (0.25f);
        const auto before = outputGain (processor).getValue();

        auto xml = stateXmlOf (processor);
        // The bad value goes into each saved parameter, and the loop at the end looks at the whole
        // parameter list, so one that reads its value in a way of its own is covered too.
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

    // Written by this thread and read by the audio thread, so it has to be atomic.
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop)
        {
            // processBlock writes its output into the buffer, so without clearing it each block
            // would be fed the last one's output.
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    });

    // The editor's choices land in cabIrValue for the block path while responses load here.
    for (int round = 0; round < 40; ++round)
    {
        // Nothing waits for the audio thread here. It may pick up this choice before, during or
        // after the load on the next line, and the 40 rounds give these orders a chance to occur.
        processor.cabIrValue = round % 2 == 0 ? (int) CabProcessor::noCabinet : (int) CabProcessor::secondCabinet;
        ASSERT_TRUE (processor.setCustomIRPath (file.path()));
    }

    stop = true;
    // The thread uses locals of this test by reference, so it has to end before they go out of
    // scope. After the join this thread may call processBlock itself.
    audio.join();

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // One more block lets a choice that is still waiting be applied. The last action was a
    // successful load, so the custom cabinet must win in all three places.
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);
    EXPECT_EQ (processor.appliedCabIrValue.load(), (int) CabProcessor::customCabinet);
    EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), (int) CabProcessor::customCabinet);
}

TEST (PluginState, TheProductsDeveloperTreesRideAlongAsTheChildState)
{
    TonewickProcessor first;
    // The plain product is used here, without the test's own child block, so the value travels
    // through what the product itself puts into childState.
    first.getDeveloperTrees().odPedalDev.setProperty ("inputDB", -4.5, nullptr);

    const auto saved = stateOf (first);
    EXPECT_TRUE (xmlOf (saved)->getStringAttribute ("childState").isNotEmpty());

    TonewickProcessor second;
    load (second, saved);
    EXPECT_DOUBLE_EQ ((double) second.getDeveloperTrees().odPedalDev["inputDB"], -4.5);
    // The second instance must write the same bytes, so restoring the trees neither adds nor drops
    // anything that is saved.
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

    // A number written to cabIrValue takes effect in processBlock, so each check of that route
    // needs a block first.
    const auto playBlock = [&] {
        buffer.clear();
        processor.processBlock (buffer, midi);
    };

    processor.cabIrValue = (int) CabProcessor::noCabinet;
    playBlock();

    // Looks at each place that keeps the choice: the processor's two values, the module, the
    // property for the interface, the room's switch and the next saved state. One that took on a
    // refused number would disagree with the rest.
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

    // customCabinet belongs in this list because no response has been loaded here; with one it
    // would be a valid choice.
    for (const auto refused : { (int) CabProcessor::customCabinet, 5, 7, -1, 1000000 })
    {
        SCOPED_TRACE (refused);

        // The state is saved anew for each number, so the refused cabinet is the one thing changed
        // in it.
        auto xml = stateXmlOf (processor);
        xml->setAttribute ("cabIrValue", refused);
        load (processor, *xml);
        playBlock();
        expectNoCabinetEverywhere ("from a state");

        // The same number by the other route, written as the editor would write it. The module
        // refuses it when the next block is played.
        processor.cabIrValue = refused;
        playBlock();
        // A second block shows that the refused number is not tried again: five numbers with two
        // blocks each raise the count by 5, not by 10. Refusals from a state are not in that
        // count.
        playBlock();
        expectNoCabinetEverywhere ("from the block path");
    }

    // The block path's refusals are counted, for the message thread to read.
    EXPECT_EQ (processor.cabProcessor->getRefusedSelectionCount(), refusalsBefore + 5);

    // A cabinet it can play is still taken, everywhere.
    auto xml = stateXmlOf (processor);
    // Cabinet 3 needs no response from the user. Taking it shows that the earlier refusals have
    // not blocked later choices.
    xml->setAttribute ("cabIrValue", (int) CabProcessor::thirdCabinet);
    load (processor, *xml);
    playBlock();
    EXPECT_EQ (processor.cabProcessor->getSelectedIndex(), (int) CabProcessor::thirdCabinet);
    EXPECT_FALSE ((bool) processor.guiState.getProperty (TonewickProcessorBase::cabIsOffPropertyId));
    EXPECT_TRUE (processor.getDeveloperTrees().roomReverbState.cabinetOn.load());
}

TEST (PluginState, ASavedEditorWidthIsKeptWithinTheEditorsLimits)
{
    // The processor is shared by the rows on purpose: a width that cannot be read keeps the one
    // before it, so the order of the rows is part of the test.
    TonewickProcessor processor;
    // Numbers outside 502 to 5020 go to the nearer end, even when they are too large for an int:
    // 99999999999 gives 5020. "1e400" is too large for a double as well and counts as no number,
    // so 600 stays from two rows before. "wide" likewise keeps the 5020 ahead of it.
    struct Case { const char* saved; int expected; };

    // Text that is not a number keeps the width there was (the row before it).
    for (const auto& c : { Case { "777", 777 }, Case { "502", 502 }, Case { "5020", 5020 }, Case { "-2147483648", 502 },
                           Case { "0", 502 }, Case { "100000", 5020 }, Case { "2147483647", 5020 }, Case { "wide", 5020 },
                           Case { "600", 600 }, Case { "", 600 }, Case { "1e400", 600 }, Case { "99999999999", 5020 } })
    {
        SCOPED_TRACE (c.saved);
        auto xml = stateXmlOf (processor);
        // The width is set as text, so that rows such as "wide" or an empty string reach the
        // loader exactly as written.
        xml->setAttribute ("uiWidth", c.saved);
        load (processor, *xml);
        EXPECT_EQ (processor.uiWidth, c.expected);
    }
}
