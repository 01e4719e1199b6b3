/*
 * Checks which saved states a processor takes, which it turns down, and that a refused one leaves
 * it exactly as it was. The tests take a reference state with stateOf or stateXmlOf, build
 * damaged, foreign or edited variants with the helpers in the anonymous namespace, and pass them
 * to loadStateReportingResult. They then compare the message, single values or the whole state
 * with the reference. The processor has to be moved off its defaults before the reference is
 * taken, since otherwise a wrongful reset to defaults would look like no change.
 */
#include "PluginStateTestSupport.h"

#include "outside_values/Base64Block.h"

#include <gtest/gtest.h>

#include <functional>

using namespace plugin_state_test;

namespace
{
const auto outputGainId = KorvaneDigital::Core::Params::OUTPUT_GAIN_ID.getParamID();
// Full message expected when a state is not recognised at all; other refusals name a limit or the
// damage. The comparison is exact, so a new wording in the loader has to be repeated here.
const juce::String notOurs { "it is not a saved state of Tonewick - Gemel" };
// Shared tail of the damaged-XML messages. It starts with a space because the byte position and a
// semicolon come directly before it.
const juce::String onlyReferences { " only &lt; &gt; &amp; &quot; &apos; and numeric character references are read)" };

// Opens the tag depth times, then closes it as often: depth 2 gives two opening tags followed by
// two closing ones. The result is well formed, so only its depth can be a reason to refuse it.
juce::String nestedText (int depth, const juce::String& tag)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < depth; ++i)
        text << "<" << tag << ">";

    for (int i = 0; i < depth; ++i)
        text << "</" << tag << ">";

    return text.toString();
}

// Writes empty siblings named n0, n1, n2 and so on. They add a single level, so a refusal comes
// from the number of different names and not from nesting.
juce::String manyNames (int count)
{
    juce::MemoryOutputStream text;

    for (int i = 0; i < count; ++i)
        text << "<n" << i << "/>";

    return text.toString();
}

juce::MemoryBlock containerOf (const juce::String& text)
{
    return test_support::containerOfText (text);
}

// Puts the PARAM elements directly under the root, as the old layout does, with no PARAMETERS
// element between. The tag decides whether the state poses as ours, and a version is present only
// when passed as an attribute. Both lists may be empty, which leaves a bare root.
juce::MemoryBlock foreignState (const juce::String& tag, std::initializer_list<std::pair<const char*, juce::String>> attributes,
                                std::initializer_list<std::pair<juce::String, double>> params)
{
    juce::XmlElement root (tag);

    for (const auto& [name, value] : attributes)
        root.setAttribute (name, value);

    for (const auto& [id, value] : params)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    return binaryOf (root);
}

/** A processor whose state differs from the defaults in the places a foreign state would reset. */
void moveAwayFromDefaults (TonewickProcessor& processor)
{
    auto* output = processor.parameters.getParameter (outputGainId);
    // setValueNotifyingHost expects a normalised value from 0 to 1, so -3 first goes through the
    // parameter's own range.
    output->setValueNotifyingHost (output->convertTo0to1 (-3.0f));
    processor.cabIrValue = (int) CabProcessor::secondCabinet;
    processor.setMonoOn (false);
}
} // namespace

// Each refusal keeps the state as it was, resumes processing and says why.
TEST (StateRefusal, RefusedStatesChangeNothingAndSayWhy)
{
    const ResponseFile response (makeResponse (2400), 48000.0);
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    moveAwayFromDefaults (processor);

    const auto saved = stateOf (processor);

    auto truncated = saved;
    // Keeps the header and the start of the text but loses the closing tags, so the document ends
    // in the middle.
    truncated.setSize (saved.getSize() / 2);

    auto flippedTag = saved;
    // The text follows 8 bytes of header and an opening bracket, so index 9 is the 'T'; flipping
    // bit 0x20 turns 0x54 into 0x74, a lower-case 't'.
    static_cast<char*> (flippedTag.getData())[8 + 1] ^= 0x20; // "<TonewickState" becomes "<tonewickState"

    auto flippedHeader = saved;
    // Byte 1 belongs to the 8 header bytes, so the XML text itself stays intact in this case.
    static_cast<char*> (flippedHeader.getData())[1] ^= 0x01;

    // The data contains NUL bytes, so its length has to come from sizeof, less one for the
    // literal's own terminator. A string length would stop at the first NUL.
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    const auto wav = test_support::makeWavImage (makeResponse (256), 48000.0, 16);

    // Larger than any state: refused from its size, before it is read.
    juce::String padding;
    // 1 MiB beyond the limit of 16 makes the 17 MB in the expected message; the short markup
    // around the padding does not change the rounded figure.
    padding = padding.paddedRight ('A', (int) TonewickProcessorBase::maximumStateBytes + 1024 * 1024);
    const auto huge = containerOf ("<TonewickState versionNumber=\"1.0.213\" customIrWavData=\"" + padding + "\"/>");

    // The message shows which check fired, as some inputs break two rules: after a stray '&' come
    // 100 nested elements, yet the damage is reported and not the depth. Byte positions count from
    // zero in the text behind the header. The opening tag with its version takes 39 bytes, so the
    // '&' after it is at 39, and a customIrPath value starts at 53. The long path repeats a 6-byte
    // piece 20000 times: 120000 bytes, or 117 KB.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::String message;
    } cases[] = {
        { "random bytes", juce::MemoryBlock ("\x13\x37garbage bytes of no kind", 26), notOurs },
        { "a PNG image", juce::MemoryBlock (png, sizeof (png) - 1), notOurs },
        { "a WAV file", wav, notOurs },
        { "a state cut in half", truncated, notOurs },
        { "a bit flipped in the root tag", flippedTag, notOurs },
        { "a bit flipped in the container's header", flippedHeader, notOurs },
        { "30,000 nested elements", containerOf ("<TonewickState versionNumber=\"1\">" + nestedText (30000, "x") + "</TonewickState>"),
          "it is nested deeper than 64 levels" },
        { "a document type", containerOf ("<!DOCTYPE TonewickState [<!ENTITY e \"<a/>\">]><TonewickState versionNumber=\"1\">&e;</TonewickState>"),
          notOurs },
        { "larger than any state", huge, "it is too large (17 MB; at most 16 MB is read)" },
        { "another plug-in's state", foreignState ("SomeOtherSynth", {}, { { outputGainId, 6.0 }, { "Cutoff", 0.5 } }), notOurs },
        { "another plug-in's state naming a response",
          foreignState ("SomeOtherSynth", { { "customIrPath", response.path() }, { "cabIrValue", "2" } }, { { outputGainId, 6.0 } }), notOurs },
        { "our tag, none of our keys", foreignState ("TonewickState", {}, {}), notOurs },
        { "our tag, nothing but a parameter and an attribute we do not have",
          foreignState ("TonewickState", { { "presetName", "Lead" } }, { { "Cutoff", 0.5 } }), notOurs },
        { "an '&' that ends the document early, deeper nesting after it",
          containerOf ("<TonewickState versionNumber=\"1.0.213\">&</TonewickState>;" + nestedText (100, "x") + "</TonewickState>"),
          "it is damaged XML (an '&' that begins no entity or character reference at byte 39;" + onlyReferences },
        { "the same in a value",
          containerOf ("<TonewickState versionNumber=\"1.0.213\" customIrPath=\"&\"/>;\">" + nestedText (100, "x") + "</TonewickState>"),
          "it is damaged XML (an '&' that begins no entity or character reference at byte 53;" + onlyReferences },
        { "an entity no state has",
          containerOf ("<TonewickState versionNumber=\"1.0.213\" customIrPath=\"&xxe;\"/>"),
          "it is damaged XML (an unknown entity \"&xxe;\" at byte 53;" + onlyReferences },
        { "more references than any state holds",
          containerOf ("<TonewickState versionNumber=\"1.0.213\">" + juce::String::repeatedString ("&lt;", 100001) + "</TonewickState>"),
          "it is too complex (more than 100000 entity and character references)" },
        { "a long path of references",
          containerOf ("<TonewickState versionNumber=\"1.0.213\" customIrPath=\"" + juce::String::repeatedString ("&#47;a", 20000) + "\"/>"),
          "it is too complex (a value of 117 KB with references; at most 64 KB is read)" },
        { "a name for every element",
          containerOf ("<TonewickState versionNumber=\"1.0.213\">" + manyNames (5000) + "</TonewickState>"),
          "it is too complex (more than 4096 different names)" },
        { "a current state of another kind",
          foreignState ("SomeOtherSynth", { { "versionNumber", "1.0.213" } }, { { outputGainId, 6.0 } }), notOurs },
        { "our tag in other letters, with a version",
          foreignState ("tonewickstate", { { "versionNumber", "1.0.213" } }, { { outputGainId, 6.0 } }), notOurs },
    };

    // One processor goes through the whole list without a reset, so a change that slips in with
    // one case is still there to fail the later ones.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = processor.loadStateReportingResult (c.bytes.getData(), (int) c.bytes.getSize());

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.message);
        // Comparing whole states catches a reset of saved values that no case mentions.
        EXPECT_EQ (stateOf (processor), saved);
        // A refused state must not get as far as loading a response: no path is taken over and no
        // load error is raised.
        EXPECT_EQ (juce::String (processor.getCustomIRPath()), juce::String());
        EXPECT_FALSE (processor.customIrLoadError.load());
        // JUCE processors output silence while suspended, so a refusal that returned without
        // resuming would mute the plug-in.
        EXPECT_FALSE (processor.isSuspended());
    }

    // What is ours still loads, and says so.
    TonewickProcessor fresh;
    // The fresh processor still has its defaults, so equality with saved means that the values
    // moved away from them were really loaded.
    const auto result = fresh.loadStateReportingResult (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (stateOf (fresh), saved);

    // Old layout without a version, recognised by one known attribute and one known parameter. The
    // value -6.5 differs from the -3 left by the load above, so the check cannot pass on a
    // leftover.
    const auto legacy = foreignState ("TonewickState", { { "cabIrValue", "3" } }, { { outputGainId, -6.5 } });
    EXPECT_TRUE (fresh.loadStateReportingResult (legacy.getData(), (int) legacy.getSize()).wasOk());
    EXPECT_FLOAT_EQ (fresh.parameters.getRawParameterValue (outputGainId)->load(), -6.5f);
}

// The version only tells an old layout from the current one: a state of ours is read for what
// it holds whatever its version says, what this version does not know is skipped, and only a
// state with nothing of ours in it is refused.
TEST (StateRefusal, OurStateIsReadWhateverItsVersionSaysAndWhatIsUnknownIsSkipped)
{
    const auto inputGainId = KorvaneDigital::Core::Params::INPUT_GAIN_ID.getParamID();

    TonewickProcessor source;
    moveAwayFromDefaults (source);
    auto* input = source.parameters.getParameter (inputGainId);
    // 4.5 here against -3 for the output makes a mix-up of the two gains visible.
    input->setValueNotifyingHost (input->convertTo0to1 (4.5f));
    const auto saved = stateXmlOf (source);

    // Each variant edits its own deep copy, so changes do not add up between cases and saved stays
    // as it was.
    const auto edited = [&saved] (std::function<void (juce::XmlElement&)> edit)
    {
        auto xml = *saved;
        edit (xml);
        return binaryOf (xml);
    };

    const auto withoutVersion = [] (juce::XmlElement& xml) { xml.removeAttribute ("versionNumber"); };

    // Needs the current layout: in a tree without a PARAMETERS element getChildByName returns
    // null.
    const auto unknownParameter = [] (juce::XmlElement& xml)
    {
        auto* param = xml.getChildByName ("PARAMETERS")->createNewChildElement ("PARAM");
        param->setAttribute ("id", "Cutoff");
        param->setAttribute ("value", 0.5);
    };

    // The cases made from saved expect 4.5, -3 and mono off whatever was edited. The two
    // old-layout cases name only some values, and the rest is expected as a new processor has it:
    // the last one carries an input gain of 2, so the output stays at 0 and mono stays on.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        float input, output;
        bool mono;
    } cases[] = {
        { "as saved", binaryOf (*saved), 4.5f, -3.0f, false },
        { "without its version", edited (withoutVersion), 4.5f, -3.0f, false },
        { "a version from the future", edited ([] (auto& xml) { xml.setAttribute ("versionNumber", "9.0.1"); }), 4.5f, -3.0f, false },
        { "without version, an attribute we do not know", edited ([&] (auto& xml) {
              withoutVersion (xml);
              xml.setAttribute ("presetName", "Lead");
          }),
          4.5f, -3.0f, false },
        { "without version, a parameter we do not know", edited ([&] (auto& xml) {
              withoutVersion (xml);
              unknownParameter (xml);
          }),
          4.5f, -3.0f, false },
        { "with its version, a parameter we do not know", edited (unknownParameter), 4.5f, -3.0f, false },
        { "the old layout, an attribute and a parameter we do not know",
          foreignState ("TonewickState", { { "presetName", "Lead" }, { "monoOn", "0" } }, { { outputGainId, -6.5 }, { "Cutoff", 0.5 } }),
          0.0f, -6.5f, false },
        { "the old layout, only a parameter we know among others",
          foreignState ("TonewickState", {}, { { "Cutoff", 0.5 }, { inputGainId, 2.0 } }), 2.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // New for each case, so an expected value cannot come from an earlier load.
        TonewickProcessor processor;
        const auto result = processor.loadStateReportingResult (c.bytes.getData(), (int) c.bytes.getSize());

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (inputGainId)->load(), c.input);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (outputGainId)->load(), c.output);
        EXPECT_EQ (processor.getIsMono(), c.mono);
    }
}

// Whatever element carries it (parameters, a saved graph, the old layout), a state without
// version that names nothing of ours would only reset what it leaves out: the output, the
// amplifier's gain, the cabinet and the user's response. It is refused and changes nothing.
// (Our version is ours: a current state that lacks the rest takes defaults, as a newer one may.)
TEST (StateRefusal, AStateWithNothingOfOursChangesNothingWhateverElementCarriesIt)
{
    const auto ampGainId = MAIN_GAIN_ID.getParamID();
    const ResponseFile response (makeResponse (2400), 48000.0);

    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    moveAwayFromDefaults (processor);
    auto* ampGain = processor.parameters.getParameter (ampGainId);
    // 0.9 is already normalised; the loop reads it back through getValue on the same scale.
    ampGain->setValueNotifyingHost (0.9f);
    // Accepting a response also switches cabIrValue to the custom cabinet, in place of the second
    // one chosen above. It has to happen before saved is taken.
    ASSERT_TRUE (processor.setCustomIRPath (response.path()));
    ASSERT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);

    const auto saved = stateOf (processor);
    const auto savedXml = stateXmlOf (processor);
    ASSERT_NE (savedXml, nullptr);
    // The graph cases below dereference this element, so the test stops here if it is missing.
    ASSERT_NE (savedXml->getChildByName ("FILTERGRAPH"), nullptr);

    // The opening tag is left unfinished, so the text passed in has to begin with the bracket that
    // closes it.
    const auto state = [] (const juce::String& text) { return containerOf ("<TonewickState" + text + "</TonewickState>"); };

    // Our own graph with every node's kind changed: no live node takes any of them.
    auto strangeGraph = *savedXml->getChildByName ("FILTERGRAPH");
    // strangeGraph is a copy; savedXml keeps the real factoryId values for the acceptance check at
    // the end.
    for (auto* filter : strangeGraph.getChildWithTagNameIterator ("FILTER"))
        for (auto* property : filter->getChildWithTagNameIterator ("PROPERTY"))
            if (property->getStringAttribute ("name") == "factoryId")
                property->setAttribute ("value", 9999);
    // The header must be left out, because an XML declaration is allowed only at the start of a
    // document and this text goes inside the root element.
    const auto strangeGraphText = strangeGraph.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());

    // None of these states has a version, so each is judged by its contents. An id of ours counts
    // only together with a readable number, as the cases with no value and with "nan" show.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "parameters that are not ours", state ("><PARAMETERS><PARAM id=\"Cutoff\" value=\"0.5\"/><PARAM id=\"Drive\" value=\"1\"/></PARAMETERS>") },
        { "an empty parameter list", state ("><PARAMETERS/>") },
        { "one of our ids without a value", state ("><PARAMETERS><PARAM id=\"" + outputGainId + "\"/></PARAMETERS>") },
        { "one of our ids with a value that is not a number", state ("><PARAMETERS><PARAM id=\"" + outputGainId + "\" value=\"nan\"/></PARAMETERS>") },
        { "an empty saved graph", state ("><FILTERGRAPH/>") },
        { "an empty saved graph in other letters", state ("><filtergraph/>") },
        { "a saved graph whose nodes no live node takes", state (">" + strangeGraphText) },
        { "old-layout parameters that are not ours", state ("><PARAM id=\"Cutoff\" value=\"0.5\"/>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Through setStateInformation, as a host loads it.
        EXPECT_EQ (processor.loadStateReportingResult (c.bytes.getData(), (int) c.bytes.getSize()).getErrorMessage(), notOurs);
        EXPECT_EQ (stateOf (processor), saved);
        // The cabinet and the amplifier's gain are also read from the live processor, not just
        // from the state it writes.
        EXPECT_EQ (processor.cabIrValue.load(), (int) CabProcessor::customCabinet);
        EXPECT_FLOAT_EQ (ampGain->getValue(), 0.9f);
        EXPECT_FALSE (processor.isSuspended());
    }

    // One value of ours in the same places is enough.
    TonewickProcessor fresh;
    // The unknown parameter stands first, so the search for something of ours must not give up at
    // the first stranger.
    const auto ours = state ("><PARAMETERS><PARAM id=\"Cutoff\" value=\"0.5\"/><PARAM id=\"" + outputGainId + "\" value=\"-7.5\"/></PARAMETERS>");
    EXPECT_TRUE (fresh.loadStateReportingResult (ours.getData(), (int) ours.getSize()).wasOk());
    EXPECT_FLOAT_EQ (fresh.parameters.getRawParameterValue (outputGainId)->load(), -7.5f);

    // The unedited graph is enough without a version or any parameters. It differs from the
    // refused variant only in its factoryId values.
    const auto ourGraph = state (">" + savedXml->getChildByName ("FILTERGRAPH")->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()));
    EXPECT_TRUE (fresh.loadStateReportingResult (ourGraph.getData(), (int) ourGraph.getSize()).wasOk());
}

// A module's saved settings travel as XML inside the state's base-64: nested deep they are
// refused for that module alone, and the rest of the state loads.
TEST (StateRefusal, ADeeplyNestedModuleStateKeepsThatModulesSettings)
{
    TonewickProcessor processor;
    moveAwayFromDefaults (processor);
    const auto saved = stateOf (processor);

    // Parses a separate tree, so saved stays whole for the comparison at the end.
    auto xml = xmlOf (saved);
    auto* graph = xml->getChildByName ("FILTERGRAPH");
    ASSERT_NE (graph, nullptr);

    // Keeps the test from passing empty: if no module stored XML, nothing would be replaced and
    // the checks at the end would still hold.
    int replaced = 0;

    for (auto* filter : graph->getChildWithTagNameIterator ("FILTER"))
    {
        auto* state = filter->getChildByName ("STATE");
        juce::MemoryBlock bytes;

        // Passes over modules with no STATE, with text that does not decode or with bytes that are
        // not XML, as nesting has no meaning there.
        if (state == nullptr || ! kx::outside::decodeBase64Block (state->getAllSubText().trim(), bytes) || ! bytes.toString().startsWith ("<"))
            continue;

        const auto tag = juce::parseXML (bytes.toString())->getTagName();
        // Keeps the module's own root tag, so the depth and not a foreign name is what gets the
        // settings refused.
        const auto deep = nestedText (100000, tag);
        state->deleteAllTextElements();
        state->addTextElement (juce::MemoryBlock (deep.toRawUTF8(), deep.getNumBytesAsUTF8()).toBase64Encoding());
        ++replaced;
    }

    ASSERT_GT (replaced, 0);

    // Each such module keeps its own (here: default) settings, which are what was saved.
    TonewickProcessor other;
    const auto deepState = binaryOf (*xml);
    EXPECT_TRUE (other.loadStateReportingResult (deepState.getData(), (int) deepState.getSize()).wasOk());
    EXPECT_FLOAT_EQ (other.parameters.getRawParameterValue (outputGainId)->load(), -3.0f);
    // Holds only while the modules whose settings are replaced are at their defaults when saved is
    // taken. Changing such a setting above would make the two states differ.
    EXPECT_EQ (stateOf (other), saved);
}
