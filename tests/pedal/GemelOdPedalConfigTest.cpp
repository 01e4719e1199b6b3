/*
 * Pins which embedded model file goes with a host rate, then shows that those files load. The
 * first test compares the lookup's pointer, size and training rate with the resource table's own
 * symbols, so a file paired with another file's size fails. The second hands what the lookup
 * returns to the model's loader.
 */
#include <gtest/gtest.h>

#include "PedalTestHelpers.h"

using namespace pedal_test;

TEST (GemelOdPedalConfig, HostRateSelectsTheModelFileWithItsSizeFromTheResourceTable)
{
    using namespace BinaryData;
    struct Case { double hostRate; const char* data; int size; double trainingRate; };
    // The fraction of a hertz does not count: 44100.9 still finds the 44.1 kHz file, while 44101.0
    // finds none. 176400 and 192000 get the file trained at half their rate.
    const Case cases[] {
        { 44100.0, Brightdrive_Pedal_v3_Gain02_EQv2_441_json, Brightdrive_Pedal_v3_Gain02_EQv2_441_jsonSize, 44100.0 },
        { 44100.9, Brightdrive_Pedal_v3_Gain02_EQv2_441_json, Brightdrive_Pedal_v3_Gain02_EQv2_441_jsonSize, 44100.0 },
        { 48000.0, Brightdrive_Pedal_v3_Gain02_EQv2_48_json, Brightdrive_Pedal_v3_Gain02_EQv2_48_jsonSize, 48000.0 },
        { 88200.0, Brightdrive_Pedal_v3_Gain02_EQv2_882_json, Brightdrive_Pedal_v3_Gain02_EQv2_882_jsonSize, 88200.0 },
        { 176400.0, Brightdrive_Pedal_v3_Gain02_EQv2_882_json, Brightdrive_Pedal_v3_Gain02_EQv2_882_jsonSize, 88200.0 },
        { 192000.0, Brightdrive_Pedal_v3_Gain02_EQv2_json, Brightdrive_Pedal_v3_Gain02_EQv2_jsonSize, 96000.0 },
        // No model of their own: the pedal falls back to the default.
        { 96000.0, nullptr, 0, 0.0 },
        { 44101.0, nullptr, 0, 0.0 },
        { 32000.0, nullptr, 0, 0.0 },
        { 0.0, nullptr, 0, 0.0 },
    };

    const TonewickGemel::GemelOdPedalConfig config;
    for (const auto& c : cases)
    {
        const auto model = config.getModelJsonDataForSampleRate (c.hostRate);
        // Both sides are plain char pointers, so this compares addresses, not text.
        EXPECT_EQ (model.data, c.data) << c.hostRate;
        EXPECT_EQ (model.size, c.size) << c.hostRate;
        EXPECT_EQ (model.sampleRate, c.trainingRate) << c.hostRate;
    }

    EXPECT_EQ (config.getModelJsonData(), Brightdrive_Pedal_v3_Gain02_EQv2_json);
    EXPECT_EQ (config.getModelJsonSize(), Brightdrive_Pedal_v3_Gain02_EQv2_jsonSize);
    EXPECT_EQ (config.getTrainingSampleRate(), 96000.0);
}

TEST (GemelOdPedalConfig, EveryModelFileLoadsInFull)
{
    const TonewickGemel::GemelOdPedalConfig config;
    // 192 kHz brings in the 96 kHz file, the same data as the default model; asking for 96 kHz
    // itself would give null.
    for (const double rate : { 44100.0, 48000.0, 88200.0, 192000.0 })
    {
        const auto file = config.getModelJsonDataForSampleRate (rate);
        ASSERT_NE (file.data, nullptr) << rate;

        // The table's size takes the whole file, up to its closing brace.
        const auto text = resourceText (file.data, file.size);
        EXPECT_EQ (text[text.find_last_not_of (" \r\n\t")], '}') << rate;

        kx::OdPedalModel<12> model;
        const auto result = model.loadFromJson (file.data, file.size);
        EXPECT_TRUE (result.wasOk()) << rate << ": " << result.getErrorMessage();
        EXPECT_TRUE (model.loaded);
    }
}
