/*
 * Checks that states in the older layout, without a version and with the parameters directly under
 * the root, still load. legacyState builds such a state in memory, and the tests load it as a host
 * would hand it over, then look at the parameters, settings, cabinet and response. After a load
 * the processor saves in the current layout, which two tests confirm by saving again. Data that
 * cannot be parsed, and parameter values that are not finite, must leave the current values
 * standing and the processor running.
 */
#include "PluginStateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plugin_state_test;

namespace
{
const auto outputGainId = KorvaneDigital::Core::Params::OUTPUT_GAIN_ID.getParamID();

/** A state as the older builds wrote it: no version, the parameters as direct "PARAM" children. */
std::unique_ptr<juce::XmlElement> legacyState (int cabIrValue, const juce::String& customIrPath)
{
    auto xml = std::make_unique<juce::XmlElement> ("TonewickState");
    xml->setAttribute ("uiWidth", 950);
    xml->setAttribute ("monoOn", 0);
    xml->setAttribute ("cabIrValue", cabIrValue);
    xml->setAttribute ("ultraQualityOn", 0);

    // An empty path leaves the attribute out altogether, so passing {} gives a state that never
    // mentions a response.
    if (customIrPath.isNotEmpty())
        xml->setAttribute ("customIrPath", customIrPath);

    // Parameters missing from a state take their defaults, so the quality switch is saved both
    // as a parameter and as an attribute.
    for (const auto& [id, value] : { std::pair<juce::String, double> { outputGainId, -6.5 }, { KorvaneProcessorBase::DspQualityParamId.getParamID(), 0.0 } })
    {
        auto* param = xml->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    return xml;
}
} // namespace

TEST (LegacyState, IsConvertedAndItsParametersAndSettingsRestored)
{
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    load (processor, *legacyState (3, {}));

    EXPECT_FALSE (processor.isSuspended());
    // The raw value is in the parameter's own units, not scaled to 0..1, so the saved -6.5 can be
    // compared directly.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (outputGainId)->load(), -6.5f);
    EXPECT_EQ (processor.uiWidth, 950);
    EXPECT_FALSE (processor.getIsMono());
    EXPECT_FALSE (processor.getIsUltraQualityOn());
    EXPECT_EQ (processor.cabIrValue.load(), 3);

    // Saved again, it is a current state.
    const auto xml = stateXmlOf (processor);
    EXPECT_EQ (xml->getStringAttribute ("versionNumber"), "1.0.213");
    // The older layout built above has no graph, so finding one here shows that the processor
    // wrote its own layout and did not pass the loaded XML through.
    EXPECT_NE (xml->getChildByName ("FILTERGRAPH"), nullptr);
}

TEST (LegacyState, AResponsePathIsLoadedKeptOrDroppedByTheCabinetChoice)
{
    const ResponseFile file (makeResponse (4800), 48000.0);
    const juce::String missing ("/nonexistent/folder/ir.wav");

    // A custom choice that cannot be loaded ends at 1, not at 0, so the table can tell a cabinet
    // switched off by the load from one that was never custom.
    constexpr int none = 0, custom = 2;
    const struct
    {
        const char* name;
        int cab;
        juce::String path;
        int cabAfter;
        // A missing path survives if its cabinet was chosen, together with an error, so the
        // project still names its file. If the cabinet was not chosen, the path is cleared and no
        // error is raised.
        juce::String pathAfter;
        int samplesAfter;
        bool loadError;
    } cases[] = {
        { "chosen and loadable", custom, file.path(), custom, file.path(), 4800, false },
        { "not chosen but loadable: kept for later", none, file.path(), none, file.path(), 4800, false },
        { "chosen but missing: the cabinet goes off", custom, missing, 1, missing, 0, true },
        { "not chosen and missing: the path goes", none, missing, none, "", 0, false },
        { "chosen but a device: refused like a missing file", custom, "/dev/zero", 1, "/dev/zero", 0, true },
        { "not chosen and a device: the path goes", none, "/dev/zero", none, "", 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        load (processor, *legacyState (c.cab, c.path));

        EXPECT_EQ (processor.cabIrValue.load(), c.cabAfter);
        EXPECT_EQ (juce::String (processor.getCustomIRPath()), c.pathAfter);
        EXPECT_EQ (processor.getCustomImpulseResponse().getSamples().getNumSamples(), c.samplesAfter);
        EXPECT_EQ (processor.customIrLoadError.load(), c.loadError);
        EXPECT_FALSE (processor.isSuspended());

        // A loaded response is embedded from now on, so the project no longer needs the file.
        const auto xml = stateXmlOf (processor);
        // Where the load failed, the path may still be saved, but the embedded data must be empty.
        EXPECT_EQ (xml->getStringAttribute ("customIrWavData").isNotEmpty(), c.samplesAfter > 0);
    }
}

TEST (LegacyState, DataThatDoesNotParseChangesNothing)
{
    TonewickProcessor processor;
    // The whole saved state is compared, so a setting changed before the parse failed would show
    // as well.
    const auto before = stateOf (processor);

    // A binary XML container whose body is cut off: the first parse fails.
    auto legacy = binaryOf (*legacyState (0, {}));
    legacy.setSize (legacy.getSize() / 2);
    load (processor, legacy);

    EXPECT_EQ (stateOf (processor), before);
    EXPECT_FALSE (processor.isSuspended());

    // Called directly with data that does not parse, the reader returns nothing.
    const char garbage[] = "no XML here";
    // The size includes the closing zero of the text.
    EXPECT_EQ (processor.setLegacyStateInformation (garbage, sizeof (garbage)), nullptr);
}

TEST (LegacyState, AParameterValueThatIsNotFiniteKeepsTheCurrentValue)
{
    // "1e999" is written like an ordinary number but lies beyond the range of a double, about
    // 1.8e308, so it turns into infinity on reading. A check of the text alone would let it
    // through.
    for (const auto* value : { "nan", "inf", "1e999" })
    {
        SCOPED_TRACE (value);
        TonewickProcessor processor;
        // The pointer leads to the parameter's live value, which stays in place across a load, so
        // the same pointer serves for reading before and after.
        auto* gain = processor.parameters.getRawParameterValue (outputGainId);
        const auto before = gain->load();

        auto xml = legacyState (0, {});
        // Both saved parameters get the bad value. The gain must keep exactly what it had, while
        // the quality switch is only required to be finite.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            param->setAttribute ("value", value);
        load (processor, *xml);

        EXPECT_EQ (gain->load(), before);
        EXPECT_TRUE (std::isfinite (processor.parameters.getRawParameterValue (KorvaneProcessorBase::DspQualityParamId.getParamID())->load()));
        EXPECT_FALSE (processor.isSuspended());
    }
}
