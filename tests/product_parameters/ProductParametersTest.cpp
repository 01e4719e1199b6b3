/*
 * Pins down the parameter list that hosts, automation and saved sessions depend on: identifiers,
 * order, version hints, ranges, defaults and texts. Tests build a new list through
 * createProductParameters, look parameters up by identifier or position, cast them to the concrete
 * JUCE type and compare them with literal tables. The expected values are written out here rather
 * than taken from the product's constants, so a change there fails until the table is changed on
 * purpose.
 */
#include "KX_core/processor/CoreParams.h"
#include "parameters/ProductParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ParameterList = TonewickFamily::ParameterList;

// What a host calls: several of these are private in the concrete parameter classes.
const juce::AudioProcessorParameter& asHostSees (const juce::AudioProcessorParameter& p) { return p; }

// Returns a plain pointer into the list, valid only while the list lives, or null if the
// identifier is absent. Callers pass the result straight to dynamic_cast, which keeps null as
// null, so one ASSERT covers both a missing parameter and one of the wrong type.
juce::RangedAudioParameter* find (const ParameterList& list, const juce::String& id)
{
    for (auto& p : list)
        if (p->getParameterID() == id)
            return p.get();
    return nullptr;
}

// Hosts may address parameters by position, so a new one must not move the others. The version
// hint tells JUCE in which generation a parameter appeared, which matters for the order in Audio
// Units.
TEST (ProductParameters, HostOrderAndVersionHints)
{
    const auto list = TonewickGemel::createProductParameters();

    const std::vector<std::pair<const char*, int>> expected {
        { "Input-Volume", 1 }, { "Output-Volume", 1 }, { "Gate-Enable", 1 }, { "Gate-Mode", 1 },
        { "Gate-Threshold", 1 }, { "Bypass", 2 }, { "DSP-Quality", 3 },
        { "Amp-Gain", 1 }, { "Pedal", 1 }, { "Reverb On", 1 }, { "Reverb Level", 1 }, { "Reverb Size", 1 },
        { "Vibrato", 1 }, { "Intensity", 1 }, { "Speed", 1 }, { "Room", 1 }, { "pan", 1 },
    };

    // Stops on a different length, since the loop indexes both lists with the same i.
    ASSERT_EQ (list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (list[i]->getParameterID(), juce::String (expected[i].first)) << "position " << i;
        EXPECT_EQ (list[i]->getVersionHint(), expected[i].second) << expected[i].first;
    }
}

// The edition's float knobs: display name, range, interval, skew and default, as hosts store them.
TEST (ProductParameters, FloatParametersTable)
{
    // All numbers are in plain units, not normalised.
    struct Row { const char* id; const char* name; float start, end, interval, defaultValue; };
    const Row rows[] {
        { "Amp-Gain", "Amp Gain", 1.0f, 10.0f, 0.01f, 4.5f },
        { "Reverb Level", "Reverb Level", 1.0f, 10.0f, 0.01f, 3.67f },
        { "Reverb Size", "Reverb Size", 1.0f, 10.0f, 0.01f, 4.76f },
        { "Intensity", "Vibrato Intensity", 1.0f, 10.0f, 0.001f, 3.3f },
        { "Speed", "Vibrato Speed", 1.0f, 10.0f, 0.001f, 4.65f },
        { "Room", "Room Level", 0.0f, 1.0f, 0.001f, 0.35f },
    };

    const auto list = TonewickGemel::createProductParameters();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (find (list, row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_FLOAT_EQ (p->range.start, row.start);
        EXPECT_FLOAT_EQ (p->range.end, row.end);
        EXPECT_FLOAT_EQ (p->range.interval, row.interval);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        // The current value and the default are separate things in JUCE, so both are checked. The
        // host sees the default normalised: 4.5 in the range 1 to 10 is 3.5 / 9 = 0.389, which is
        // converted back before comparing.
        EXPECT_NEAR (p->get(), row.defaultValue, 1.0e-5f);
        EXPECT_NEAR (p->convertFrom0to1 (asHostSees (*p).getDefaultValue()), row.defaultValue, 1.0e-5f);
        EXPECT_TRUE (p->getLabel().isEmpty());
    }
}

// Identifier and display name are checked apart because they can differ, as in Reverb On and
// Reverb Enable. The identifier is the one used for lookup.
TEST (ProductParameters, SwitchesTable)
{
    struct Row { const char* id; const char* name; bool defaultOn; };
    const Row rows[] { { "Pedal", "Pedal", false }, { "Reverb On", "Reverb Enable", true }, { "Vibrato", "Vibrato Enable", false } };

    const auto list = TonewickGemel::createProductParameters();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterBool*> (find (list, row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_EQ (p->get(), row.defaultOn);
        // A switch reports its default to the host as exactly 1 or 0, and the texts below are
        // asked for at those same two values.
        EXPECT_EQ (asHostSees (*p).getDefaultValue(), row.defaultOn ? 1.0f : 0.0f);
        EXPECT_EQ (asHostSees (*p).getText (1.0f, 100), "On");
        EXPECT_EQ (asHostSees (*p).getText (0.0f, 100), "Off");
    }
}

// The default threshold must sit at the middle of the knob's travel although it is not the middle
// of the range; the skew does that.
TEST (ProductParameters, GateThresholdCentredOnMinusSeventy)
{
    const auto list = TonewickGemel::createProductParameters();

    EXPECT_FLOAT_EQ (KorvaneDigital::Core::Defaults::gateDefaultThreshold, -70.0f);
    EXPECT_FLOAT_EQ (KorvaneDigital::Core::Defaults::gateThresholdVisualCenter, -70.0f);

    auto* threshold = dynamic_cast<juce::AudioParameterFloat*> (find (list, "Gate-Threshold"));
    ASSERT_NE (threshold, nullptr);
    EXPECT_FLOAT_EQ (threshold->get(), -70.0f);
    EXPECT_NEAR (threshold->range.convertFrom0to1 (0.5f), -70.0f, 1.0e-3f);
    // JUCE raises the linear proportion to the power of the skew. A skew of 0.7316 puts the centre
    // where the proportion is 0.388, since 0.388 to the power 0.7316 is 0.5.
    EXPECT_NEAR (threshold->range.skew, 0.7316f, 1.0e-4f);
}

// Normalised 0 is full right: the reverse of a plain range. Both directions, and the side marks.
TEST (ProductParameters, PanMapsBothWaysAndMarksTheSide)
{
    const auto list = TonewickGemel::createProductParameters();
    // Takes the last entry, which is pan as long as the order in HostOrderAndVersionHints holds.
    // The identifier check below confirms it.
    auto* pan = dynamic_cast<juce::AudioParameterFloat*> (list.back().get());
    ASSERT_NE (pan, nullptr);
    EXPECT_EQ (pan->getParameterID(), "pan");
    EXPECT_EQ (pan->getName (100), "Pan");
    EXPECT_FLOAT_EQ (pan->get(), 0.0f);

    struct Row { float normalised, position; };
    // The position is 100 - 200 * normalised: 0.65 gives 100 - 130 = -30, on the left, and 0.35
    // gives 30, on the right.
    for (const auto& row : { Row { 0.0f, 100.0f }, Row { 1.0f, -100.0f }, Row { 0.5f, 0.0f }, Row { 0.65f, -30.0f }, Row { 0.35f, 30.0f } })
    {
        EXPECT_NEAR (pan->convertFrom0to1 (row.normalised), row.position, 1.0e-4f) << row.normalised;
        EXPECT_NEAR (pan->convertTo0to1 (row.position), row.normalised, 1.0e-6f) << row.position;
    }

    const auto text = [pan] (float normalised, int length) { return asHostSees (*pan).getText (normalised, length); };
    EXPECT_EQ (text (0.5f, 100), ">C<");
    // The arrow stands on the side the sound leans to, before the number for left and after it for
    // right. Only arrow and number are checked, so the rest of the text may change.
    EXPECT_TRUE (text (0.65f, 100).startsWith ("<")) << text (0.65f, 100);
    EXPECT_TRUE (text (0.65f, 100).contains ("30"));
    EXPECT_TRUE (text (0.35f, 100).endsWith (">")) << text (0.35f, 100);
    EXPECT_TRUE (text (0.35f, 100).contains ("30"));
}

// An interval of 1 keeps the stored value in step with the whole numbers shown.
TEST (ProductParameters, PanStepsByWholePositions)
{
    const auto list = TonewickGemel::createProductParameters();
    auto* pan = dynamic_cast<juce::AudioParameterFloat*> (list.back().get());
    ASSERT_NE (pan, nullptr);

    EXPECT_EQ (pan->getNormalisableRange().interval, 1.0f);

    // A host's value between two positions lands on the nearer one, as the texts show it.
    struct Row { float position, expected; };
    // -57.6 going to -58 and 99.7 to 100 show rounding to the nearest position; cutting off the
    // fraction would give -57 and 99.
    for (const auto& row : { Row { 12.3f, 12.0f }, Row { -0.4f, 0.0f }, Row { -57.6f, -58.0f }, Row { 99.7f, 100.0f } })
    {
        // The cast to the base class reaches setValue as a host does, because AudioParameterFloat
        // makes it private.
        static_cast<juce::AudioProcessorParameter&> (*pan).setValue (pan->convertTo0to1 (row.position));
        EXPECT_FLOAT_EQ (pan->get(), row.expected) << row.position;
    }
}

// A repeated identifier would make two parameters share one saved value.
TEST (ProductParameters, ListBuildsALayoutWithUniqueIdentifiers)
{
    auto list = TonewickGemel::createProductParameters();
    juce::StringArray ids;
    for (auto& p : list)
        ids.addIfNotAlreadyThere (p->getParameterID());
    // Duplicates are skipped while collecting, so any repeat leaves fewer identifiers than
    // parameters.
    EXPECT_EQ (ids.size(), (int) list.size());

    // Each call builds fresh objects: every processor's layout owns its own.
    auto first = TonewickGemel::createProductParameterLayout();
    // Built while the first layout still exists, so the two cannot share parameter objects that a
    // layout has already taken over.
    auto second = TonewickGemel::createProductParameterLayout();
    juce::ignoreUnused (first, second);
}
} // namespace
