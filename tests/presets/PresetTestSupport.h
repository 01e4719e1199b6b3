#pragma once

#include "KX_core/presets/StateAndPresetManager.h"
#include "common/TestProcessorBase.h"

#include <gtest/gtest.h>

namespace preset_test
{
/** A processor with a few parameters whose changes go through its undo manager, as a product's do. */
class PresetTestProcessor : public test_support::TestProcessorBase
{
public:
    PresetTestProcessor() : parameters (*this, &undoManager, "PARAMETERS", makeLayout()) {}

    void set (const juce::String& id, float value)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const juce::String& id) { return parameters.getRawParameterValue (id)->load(); }

    /** A change as the user makes it: its own transaction, then the undo manager's notice. */
    void userSets (const juce::String& id, float value, juce::ChangeListener& listener)
    {
        undoManager.beginNewTransaction ("Change");
        set (id, value);
        parameters.copyState(); // flushes the value into the tree, recorded by the undo manager
        listener.changeListenerCallback (&undoManager);
    }

    juce::UndoManager undoManager;
    juce::ValueTree guiState { "GuiState" };
    juce::AudioProcessorValueTreeState parameters;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Gain", 1 }, "Gain", 0.0f, 10.0f, 5.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Gate-Threshold", 1 }, "Gate", -100.0f, 0.0f, -60.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Tone", 1 }, "Tone", 0.0f, 10.0f, 5.0f));
        return layout;
    }
};

/** The product's side of a manager: built-in loads are recorded, the default and reset presets
    set Gain to 5 and 0. */
struct TestManager : StateAndPresetManager
{
    explicit TestManager (PresetTestProcessor& p) : StateAndPresetManager (p, p.parameters, noNames, p.undoManager, p.guiState), proc (p) {}

    bool loadBuiltInPreset (const juce::String& name) override
    {
        builtInLoads.add (name);
        return true;
    }

    bool loadDefaultPreset() override
    {
        StateAndPresetManager::loadDefaultPreset();
        proc.set ("Gain", 5.0f);
        setCurrentSnapshotPresetName (defaultPresetName);
        return true;
    }

    bool loadZeroPreset() override
    {
        StateAndPresetManager::loadZeroPreset();
        proc.set ("Gain", 0.0f);
        setCurrentSnapshotPresetName (resetPresetName);
        return true;
    }

    static inline juce::StringArray noNames;
    PresetTestProcessor& proc;
    juce::StringArray builtInLoads;
};

/** A preset state as a file holds it: "STATE" with "PARAMETERS" and one "PARAM" per entry. */
inline juce::MemoryBlock makePresetBytes (std::initializer_list<std::pair<const char*, juce::String>> values, juce::String name = "x")
{
    juce::XmlElement state ("STATE");
    auto* params = state.createNewChildElement ("PARAMETERS");
    params->setAttribute ("PresetName", name);

    for (const auto& [id, value] : values)
    {
        auto* param = params->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

/** Points the process-wide preset folder at a fresh temporary folder and empties the shared lists;
    puts everything back afterwards. */
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedFolder = StateAndPresetManager::presetDirectory;
        root = juce::File::createTempFile ("preset-test");
        root.createDirectory();
        folder = root.getChildFile ("My Presets");
        StateAndPresetManager::presetDirectory = folder;
        clearSharedLists();
    }

    void TearDown() override
    {
        root.deleteRecursively();
        StateAndPresetManager::presetDirectory = savedFolder;
        clearSharedLists();
    }

    static void clearSharedLists()
    {
        StateAndPresetManager::allPresetFilesAvailable.clear();
        StateAndPresetManager::userPresetFolders.clear();
        StateAndPresetManager::userPresetFolderNames.clear();
        StateAndPresetManager::userPresetNamesByFolders.clear();
    }

    juce::File writePresetFile (const juce::String& relativePath, float gain)
    {
        auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        const auto bytes = makePresetBytes ({ { "Gain", juce::String (gain) } });
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File savedFolder, root, folder;
};
} // namespace preset_test
