/*
 * Checks the parameter list that createFamilyParameterList() builds, and the gate settings that
 * follow from the family defaults. The list tests read entries by position, so the order of the
 * list matters as much as its content. The gate threshold takes its default and its centre from
 * mutable globals that are read while the list is built, so a list must be built after they
 * change, and the test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include "FamilyTestProcessor.h"
#include "KX_core/processor/CoreParams.h"

#include <cmath>

namespace Defaults = KorvaneDigital::Core::Defaults;

TEST (FamilyParameters, TableOfIdentifiersNamesRangesAndDefaults)
{
    struct Row
    {
        const char* id;
        int version;
        const char* name;
        float min, max, step, defaultValue;
    };

    const Row rows[] = {
        { "Input-Volume", 1, "Input Volume", -24.0f, 12.0f, 0.1f, 0.0f },
        { "Output-Volume", 1, "Output Volume", -12.0f, 6.0f, 0.1f, 0.0f },
        { "Gate-Enable", 1, "Gate Enable", 0.0f, 1.0f, 1.0f, 1.0f },
        { "Gate-Mode", 1, "Gate Mode", 0.0f, 1.0f, 1.0f, 0.0f },
        { "Gate-Threshold", 1, "Gate Threshold", -127.0f, 20.0f, 0.5f, Defaults::gateDefaultThreshold },
        { "Bypass", 2, "Power", 0.0f, 1.0f, 1.0f, 1.0f },
        { "DSP-Quality", 3, "DSP Quality", 0.0f, 1.0f, 1.0f, 1.0f },
    };

    const auto list = TonewickProcessorBase::createFamilyParameterList();
    // Fatal on a mismatch: the loop below runs to the list's own size and would read past the end
    // of rows if the list were longer.
    ASSERT_EQ (list.size(), std::size (rows));

    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& p = *list[i];
        SCOPED_TRACE (row.id);
        EXPECT_EQ (p.getParameterID(), row.id);
        EXPECT_EQ (p.getVersionHint(), row.version);
        EXPECT_EQ (p.getName (100), row.name);
        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // getDefaultValue() is normalised to 0..1, so it goes back through the range to be
        // compared in plain units.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p.getDefaultValue()), row.defaultValue);
    }
}

TEST (FamilyParameters, PowerSwitchTextsAndGateChoices)
{
    const auto list = TonewickProcessorBase::createFamilyParameterList();

    const auto& power = *list[5];
    EXPECT_EQ (power.getLabel(), "Power");
    EXPECT_EQ (power.getText (1.0f, 10), "On");
    EXPECT_EQ (power.getText (0.0f, 10), "Off");

    // Position 3 is Gate-Mode and position 5 above is Bypass, in the order fixed by the table
    // test.
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (list[3].get());
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Soft", "Hard" }));
}

TEST (FamilyParameters, GateThresholdCentreSitsAtTheMiddleOfTheControl)
{
    // make_pair copies the values, and std::tie assigns them back at the end. The checks in
    // between are EXPECT, which do not return early, so the restore is reached even when one
    // fails.
    const auto saved = std::make_pair (Defaults::gateDefaultThreshold, Defaults::gateThresholdVisualCenter);

    for (const auto centre : { -60.0f, -70.0f })
    {
        SCOPED_TRACE (centre);
        Defaults::gateDefaultThreshold = Defaults::gateThresholdVisualCenter = centre;
        const auto list = TonewickProcessorBase::createFamilyParameterList();
        const auto& range = list[4]->getNormalisableRange();

        EXPECT_NEAR (range.convertFrom0to1 (0.5f), centre, 1.0e-3f);
        // The skew that puts the centre at 0.5 is log (0.5) / log ((centre + 127) / 147). For -60
        // that is log (0.5) / log (67 / 147) = 0.8822, and for -70 it is log (0.5) / log (57 /
        // 147) = 0.7316.
        EXPECT_NEAR (range.skew, centre == -60.0f ? 0.8822f : 0.7316f, 1.0e-4f);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (list[4]->getDefaultValue()), centre);
    }

    std::tie (Defaults::gateDefaultThreshold, Defaults::gateThresholdVisualCenter) = saved;
}

TEST (FamilyParameters, GateModesFollowTheFamilyDefaults)
{
    FamilyTest::Processor processor;
    const auto soft = processor.getGateModeParameters (KorvaneDigital::Core::Params::Soft);
    const auto hard = processor.getGateModeParameters (KorvaneDigital::Core::Params::Hard);

    EXPECT_FLOAT_EQ (soft.releaseMinMs, 12.0f);
    EXPECT_FLOAT_EQ (soft.maxDepthDb, -22.0f);
    EXPECT_FLOAT_EQ (soft.ratio, 20.0f);
    EXPECT_FLOAT_EQ (hard.releaseMaxMs, 500.0f);
    EXPECT_FLOAT_EQ (hard.holdTimeMs, 8.0f);
    EXPECT_FLOAT_EQ (hard.maxDepthDb, -96.0f);
    EXPECT_FLOAT_EQ (hard.ratio, 50.0f);

    // Any index other than 0 selects the hard settings.
    processor.setGateMode (7);
    EXPECT_FLOAT_EQ (processor.gate.maxDepthDb, -96.0f);
}
