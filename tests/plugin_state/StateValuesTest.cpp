#include "PluginStateTestSupport.h"

#include "Tonewick_core/processor/FamilyParameters.h"
#include "outside_values/Base64Block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace plugin_state_test;

namespace
{
/** One value in a host state: where it is written, and what of the processor it sets. */
struct Place
{
    const char* name;
    std::function<void (juce::XmlElement& state, const juce::String& value)> write;
    std::function<double (TonewickProcessor&)> read;
    /** Where a number written there may land (clamped, or the value kept). */
    double lowest, highest;
};

juce::XmlElement* childWithId (juce::XmlElement& parent, const juce::String& id)
{
    for (auto* child : parent.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

/** Rewrites the text inside a base-64 block (JUCE's form) through edit. */
juce::String editedBlock (const juce::String& base64, const std::function<juce::String (juce::String)>& edit)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (kx::outside::decodeBase64Block (base64, bytes));
    const auto text = edit (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding();
}

/** The child state is the developer trees' texts, each ended by a NUL; the compressor's one
    gets the value as its threshold. */
juce::String childStateWithThreshold (const juce::String& base64, const juce::String& value)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (kx::outside::decodeBase64Block (base64, bytes));
    juce::MemoryOutputStream rewritten;
    juce::MemoryInputStream in (bytes, false);

    while (! in.isExhausted())
    {
        auto text = in.readString();

        if (auto xml = juce::parseXML (text); xml != nullptr && xml->hasTagName ("CompressorDev"))
            text = (xml->setAttribute ("thresholdDB", value), xml->toString());

        rewritten.writeString (text);
    }

    return rewritten.getMemoryBlock().toBase64Encoding();
}

/** The state of a processor set away from every default, as the values "before" a load. */
void setAwayFromDefaults (TonewickProcessor& processor)
{
    processor.uiWidth = 777;
    processor.setMonoOn (false);
    processor.setUltraQualityOn (false);
    processor.cabIrValue = (int) CabProcessor::thirdCabinet;
    processor.cabProcessor->setTrimDB (-7.0f);
    processor.parameters.getParameter (MAIN_GAIN_ID.getParamID())->setValueNotifyingHost (0.7f);
    processor.getDeveloperTrees().compressorDev.setProperty ("thresholdDB", -33.0, nullptr);
}

double ampGainOf (TonewickProcessor& processor)
{
    return processor.parameters.getParameter (MAIN_GAIN_ID.getParamID())->getValue();
}

const Place places[] = {
    { "uiWidth", [] (auto& state, auto& value) { state.setAttribute ("uiWidth", value); },
      [] (auto& p) { return (double) p.uiWidth; }, 502, 5020 },
    { "monoOn", [] (auto& state, auto& value) { state.setAttribute ("monoOn", value); },
      [] (auto& p) { return p.getIsMono() ? 1.0 : 0.0; }, 0, 1 },
    { "ultraQualityOn", [] (auto& state, auto& value) { state.setAttribute ("ultraQualityOn", value); },
      [] (auto& p) { return p.getIsUltraQualityOn() ? 1.0 : 0.0; }, 0, 1 },
    { "cabIrValue", [] (auto& state, auto& value) { state.setAttribute ("cabIrValue", value); },
      [] (auto& p) { return (double) p.cabIrValue.load(); }, (double) CabProcessor::firstCabinet, (double) CabProcessor::thirdCabinet },
    { "a parameter's value", [] (auto& state, auto& value) {
          childWithId (*state.getChildByName ("PARAMETERS"), MAIN_GAIN_ID.getParamID())->setAttribute ("value", value); },
      ampGainOf, 0, 1 },
    { "a parameter's value in the old layout", [] (auto& state, auto& value) {
          // No version and "PARAM" children under the root: the layout of the first versions.
          auto* parameters = state.getChildByName ("PARAMETERS");
          for (auto* parameter : parameters->getChildIterator())
              state.addChildElement (new juce::XmlElement (*parameter));
          state.removeChildElement (parameters, true);
          state.removeChildElement (state.getChildByName ("FILTERGRAPH"), true);
          state.removeAttribute ("versionNumber");
          childWithId (state, MAIN_GAIN_ID.getParamID())->setAttribute ("value", value); },
      ampGainOf, 0, 1 },
    { "childState: the compressor's threshold", [] (auto& state, auto& value) {
          state.setAttribute ("childState", childStateWithThreshold (state.getStringAttribute ("childState"), value)); },
      [] (auto& p) { return (double) p.getDeveloperTrees().compressorState.thresholdDB.load(); }, -100, 0 },
    { "a module's tree: the cabinet's trim", [] (auto& state, auto& value) {
          auto* stateElement = cabinetFilterOf (state)->getChildByName ("STATE");
          const auto edited = editedBlock (stateElement->getAllSubText().trim(), [&value] (juce::String text) {
              auto xml = juce::parseXML (text);
              xml->setAttribute ("convolutionOut", value);
              return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()); });
          stateElement->deleteAllTextElements();
          stateElement->addTextElement (edited); },
      [] (auto& p) { return (double) juce::Decibels::gainToDecibels (p.cabProcessor->getTrimGain()); }, -100, 100 },
    { "a saved node's id", [] (auto& state, auto& value) {
          // The node also carries another trim: a node whose id is no id is not taken at all.
          auto* cabinet = cabinetFilterOf (state);
          auto* stateElement = cabinet->getChildByName ("STATE");
          const auto edited = editedBlock (stateElement->getAllSubText().trim(), [] (juce::String text) {
              auto xml = juce::parseXML (text);
              xml->setAttribute ("convolutionOut", 5.0);
              return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()); });
          stateElement->deleteAllTextElements();
          stateElement->addTextElement (edited);
          propertyOf (*cabinet, "uid")->setAttribute ("value", value); },
      [] (auto& p) { return (double) juce::Decibels::gainToDecibels (p.cabProcessor->getTrimGain()); }, -7, 5 },
};
} // namespace

// Every value of a host state read as a number: text that is not one ("abc", an empty value,
// NaN, infinities, 1e400) keeps what the processor had, where JUCE's readers gave 0 (the amp's
// gain at its minimum) or the digits in front ("1e400" picked cabinet 1). A number beyond what
// the place takes is clamped or refused, never wrapped around.
TEST (StateValues, AValueThatIsNotANumberKeepsWhatWasThereInEveryPartOfTheState)
{
    const char* notNumbers[] { "abc", "", " ", "nan", "NaN", "inf", "-inf", "1e400", "-1e400", "0x10", "12abc", "1.5.2" };
    const char* numbers[] { "99999999999", "-99999999999", "-2147483649", "-1", "1e300", "-1e300", "3" };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        TonewickProcessor processor;
        setAwayFromDefaults (processor);
        const auto good = stateXmlOf (processor);
        const auto before = place.read (processor);

        for (const auto* value : notNumbers)
        {
            SCOPED_TRACE (juce::String ("\"") + value + "\"");
            juce::XmlElement state (*good);
            place.write (state, value);
            load (processor, state);
            EXPECT_EQ (place.read (processor), before);
        }

        for (const auto* value : numbers)
        {
            SCOPED_TRACE (value);
            juce::XmlElement state (*good);
            place.write (state, value);
            load (processor, state);
            const auto after = place.read (processor);
            EXPECT_TRUE (std::isfinite (after));
            EXPECT_GE (after, place.lowest);
            EXPECT_LE (after, place.highest);
        }
    }
}
