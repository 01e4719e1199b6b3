/*
 * Pins how GemelConfig picks its model and which values it starts with, so that a changed default
 * fails here. Each test builds its own configuration, and no state passes between them.
 */
#include <gtest/gtest.h>

#include "amp/GemelConfig.h"

TEST (GemelConfig, PerformanceFlagChoosesTheModel)
{
    GemelConfig config;
    EXPECT_EQ (config.getCurrentModelId(), GemelConfig::gemelMainId);
    config.usePerformanceModel = true;
    EXPECT_EQ (config.getCurrentModelId(), GemelConfig::gemelPerfId);
    // Switching back shows that the identifier follows the flag in both directions.
    config.usePerformanceModel = false;
    EXPECT_EQ (config.getCurrentModelId(), GemelConfig::gemelMainId);
}

TEST (GemelConfig, EditionValues)
{
    GemelConfig config;
    // Stops the test here on a wrong size, because the lines below index both entries.
    ASSERT_EQ (config.registrations.size(), 2u);
    EXPECT_EQ (config.registrations[0].identifier, GemelConfig::gemelMainId);
    EXPECT_EQ (config.registrations[1].identifier, GemelConfig::gemelPerfId);
    // The text is pinned too, so renaming an identifier fails even where the constants still
    // match.
    EXPECT_EQ (config.registrations[0].identifier.toString(), "gemelMainId");
    EXPECT_EQ (config.registrations[1].identifier.toString(), "gemelPerfId");

    EXPECT_EQ (config.modelSampleRate, 96000.0);
    EXPECT_EQ (config.clipperInDb.load(), -1.0f);
    EXPECT_EQ (config.clipperOutDb.load(), 0.0f);
    EXPECT_EQ (config.ampDspOutDb.load(), 0.0f);
    EXPECT_EQ (config.knobValue.load(), 0.0f);
    EXPECT_TRUE (config.getBypassInternalClipper());
    EXPECT_TRUE (config.getInvertAmpPolarity());

    ASSERT_EQ (config.modelParams.size(), 2u);
    const auto& main = config.modelParams.at (GemelConfig::gemelMainId);
    const auto& perf = config.modelParams.at (GemelConfig::gemelPerfId);
    // Exact comparison needs the f suffix: 0.059 as a double is not equal to 0.059f.
    EXPECT_EQ (main.paramMin, 0.059f);
    EXPECT_EQ (main.paramMax, 0.929f);
    EXPECT_EQ (main.makeUpHighMid, perf.makeUpHighMid);
    EXPECT_TRUE (main.eqBEnabled);
    EXPECT_FALSE (main.eqAEnabled);
    EXPECT_EQ (main.eqB[4].frequency, 2847.0f);
    EXPECT_EQ (main.eqB[0].type, (int) kx::FilterType::bypass);
}
