/*
 * Pins the exact texts and version hints of parameter identifiers, and the constants the preset
 * manager uses for its folder and its state properties. One test walks a table of rows, the other
 * compares static members with literals, so neither needs a processor.
 */
#include "KX_core/identifiers/LibraryModuleIdentifiers.h"
#include "KX_core/presets/StateAndPresetManager.h"

#include <gtest/gtest.h>

namespace
{
// Saved states and host automation refer to these by text and version: a typo breaks projects.
TEST (SharedIdentifiers, LibraryModuleParametersKeepTheirTextsAndVersions)
{
    struct Row { const juce::ParameterID* id; const char* text; int version; };
    const Row rows[] {
        { &kx::DoublerIdentifiers::AMOUNT_ID, "amount", 1 },
        { &kx::DoublerIdentifiers::DEPTH_ID, "depth", 2 },
        { &kx::DoublerIdentifiers::DOUBLER_POWER_ID, "doubler_power", 3 },
        { &kx::PitcherIdentifiers::PITCH_ID, "pitch", 1 },
        { &kx::PitcherIdentifiers::MAX_DELAY_MS_ID, "maxDelayMS", 2 },
        { &kx::PitcherIdentifiers::WINDOW_FUNCTION_ID, "windowFunction", 3 },
        { &kx::SignalsmithReverbIdentifiers::maxWetId, "maxWet", 1 },
        { &kx::SignalsmithReverbIdentifiers::monoVolumeId, "monoVolume", 2 },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.id->getParamID(), juce::String (row.text));
        // The version check prints the row's text, because a bare number would not tell which
        // identifier failed.
        EXPECT_EQ (row.id->getVersionHint(), row.version) << row.text;
    }

    EXPECT_EQ (kx::DoublerIdentifiers::mute1_05Id.toString(), "mute1_05");
    EXPECT_EQ (kx::DoublerIdentifiers::wetTrimDBId.toString(), "wetTrimDB");
}

TEST (SharedIdentifiers, PresetManagerConstants)
{
    // Two File objects are equal when their paths match, so the folder need not exist on the
    // machine that runs this.
    const auto expected = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Korvane Digital/Tonewick - Gemel/My Presets");
    EXPECT_EQ (StateAndPresetManager::presetDirectory, expected);
    EXPECT_EQ (StateAndPresetManager::presetStateID.toString(), "PARAMETERS");
    EXPECT_EQ (StateAndPresetManager::currentPresetIdID.toString(), "PresetID");
    EXPECT_EQ (StateAndPresetManager::isPresetBeingLoadedId.toString(), "isPresetBeingLoaded");
    // Static state: an entry left in the list by an earlier test in the same process would fail
    // this.
    EXPECT_TRUE (StateAndPresetManager::allManagers.isEmpty());
}
} // namespace
