/*
 * Checks how a preset manager turns a processor's parameters into bytes and files and brings them
 * back, with the small processor and the recording manager of the support header. Tests that only
 * need memory are plain ones; those that touch files use the folder fixture, because the preset
 * folder and its lists are static and shared by the managers. Files have to be written before
 * setupAllPresets() is called, since that scan fills the lists. Edits go through userSets(), which
 * hands the undo manager's notice to the manager directly, so the modified marker can be read
 * straight afterwards. Most loads are judged by the value that Gain ends up with.
 */
#include "PresetTestSupport.h"

#include <cmath>

using namespace preset_test;

namespace
{
// Reverses copyXmlToBinary(). The result is null when the block does not hold such a state, so
// callers assert on it before they look inside.
std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Keeps the order in which the children were written, so comparing with a list checks order,
// presence and the absence of extra children at once.
juce::StringArray childTags (const juce::XmlElement& element)
{
    juce::StringArray tags;
    for (auto* child : element.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}
} // namespace

// One manager writes both layouts, and the flag passed to getStateInformation() picks between the
// short preset and the full session state.
TEST (StateAndPresetManager, PresetAndFullStateLayouts)
{
    PresetTestProcessor processor;
    TestManager manager (processor);
    // The exclusion concerns presets alone: the full state written by the same manager must still
    // hold Tone.
    manager.parametersExcludedFromPresets.add ("Tone");
    // A is the live snapshot after construction, so its name is the one that goes into the preset.
    manager.aSnapshotPresetName = "Crunch";

    juce::MemoryBlock preset, full;
    manager.getStateInformation (preset, false);
    manager.getStateInformation (full, true);

    const auto presetXml = decode (preset);
    ASSERT_NE (presetXml, nullptr);
    EXPECT_EQ (presetXml->getTagName(), "STATE");
    EXPECT_EQ (childTags (*presetXml), juce::StringArray ({ "PARAMETERS" }));
    // Session values such as the window width are attributes of the root, and a preset must carry
    // none of them.
    EXPECT_EQ (presetXml->getNumAttributes(), 0);
    const auto* params = presetXml->getChildByName ("PARAMETERS");
    EXPECT_EQ (params->getStringAttribute ("PresetName"), "Crunch");
    EXPECT_EQ (params->getChildByAttribute ("id", "Tone"), nullptr); // excluded from presets
    EXPECT_NE (params->getChildByAttribute ("id", "Gain"), nullptr);

    const auto fullXml = decode (full);
    ASSERT_NE (fullXml, nullptr);
    EXPECT_EQ (childTags (*fullXml), juce::StringArray ({ "PARAMETERS", "aSnapshot", "bSnapshot" }));
    EXPECT_NE (fullXml->getChildByName ("PARAMETERS")->getChildByAttribute ("id", "Tone"), nullptr);

    // Collected in written order, so the comparison below fails on a renamed, added, missing or
    // moved attribute.
    juce::StringArray attributes;
    for (int i = 0; i < fullXml->getNumAttributes(); ++i)
        attributes.add (fullXml->getAttributeName (i));

    EXPECT_EQ (attributes, juce::StringArray ({ "PresetID", "lastUIWidth", "presetWasModified", "currentSnapshotIsA", "aSnapshotPresetName",
                                                "bSnapshotPresetName", "aSnapshotWasModified", "bSnapshotWasModified" }));
}

// Covers what a load may change: a preset leaves the gate alone, a full state sets it, and
// unreadable input leaves the parameters as they were.
TEST (StateAndPresetManager, PresetLoadsKeepTheGateAndRefuseBadValues)
{
    PresetTestProcessor processor;
    TestManager manager (processor);

    // Gain 7 differs from its default of 5 and gate -20 from its default of -60, so each result
    // shows whether the value was applied. The id without a parameter must not make the load fail.
    const auto preset = makePresetBytes ({ { "Gain", "7" }, { "Gate-Threshold", "-20" }, { "Unknown", "3" } });
    EXPECT_TRUE (manager.setStateInformation (preset.getData(), (int) preset.getSize(), false, ""));
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 7.0f);
    EXPECT_FLOAT_EQ (processor.get ("Gate-Threshold"), -60.0f);
    // The bytes carry the name "x", so the name handed to the call wins over the stored one, even
    // when it is empty.
    EXPECT_EQ (manager.getCurrentPresetName(), "Default"); // an empty name
    // The flag has to be down again after a load, because edits made while it is up do not mark
    // the preset as modified.
    EXPECT_FALSE ((bool) processor.guiState["isPresetBeingLoaded"]);

    // A full state does set the gate.
    juce::MemoryBlock full;
    // The gate is saved at -30 and then moved back to -60, so that -30 can only return from the
    // block.
    processor.set ("Gate-Threshold", -30.0f);
    manager.getStateInformation (full, true);
    processor.set ("Gate-Threshold", -60.0f);
    EXPECT_TRUE (manager.setStateInformation (full.getData(), (int) full.getSize(), true, {}));
    EXPECT_FLOAT_EQ (processor.get ("Gate-Threshold"), -30.0f);

    // Outside input: values that are not finite numbers never reach a parameter.
    for (const auto* bad : { "nan", "inf", "-inf", "abc", "", "1e999", "12abc", "1e300", "0x10" })
    {
        SCOPED_TRACE (bad);
        // Gain must stay at 7 from the first load, not fall back to 5 or be clamped: 1e300 would
        // end at 10 if it were limited to the range, and "12abc" and "0x10" start with digits that
        // a lenient reader would accept.
        const auto forged = makePresetBytes ({ { "Gain", bad } });
        manager.setStateInformation (forged.getData(), (int) forged.getSize(), false, "Forged");
        EXPECT_FLOAT_EQ (processor.get ("Gain"), 7.0f);
    }

    // Not a state at all: nothing changes and the end steps still run.
    const char junk[] = "not a state";
    EXPECT_FALSE (manager.setStateInformation (junk, (int) sizeof (junk), false, "Junk"));
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 7.0f);
}

// Three states, each more complete than the last, separate the cases: no parameters refuses the
// load, a missing attribute means its default, an unreadable attribute keeps the present value.
TEST (StateAndPresetManager, FullStateDefaultsAndAStateWithoutParametersChangesNothing)
{
    PresetTestProcessor processor;
    TestManager manager (processor);
    // Not the default of 1350 seen below, so a kept width and a reset one can be told apart.
    manager.lastUIWidth = 900;

    // No "PARAMETERS": the snapshots stay where they are, even though the state says B.
    juce::XmlElement noParameters ("STATE");
    noParameters.setAttribute ("currentSnapshotIsA", 0);
    noParameters.createNewChildElement ("aSnapshot");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (noParameters, block);
    // The tree as text, to compare every property and child of the snapshot at once.
    const auto aTreeBefore = manager.aSnapshot.createXml()->toString();

    EXPECT_FALSE (manager.setStateInformation (block.getData(), (int) block.getSize(), true, {}));
    EXPECT_TRUE (manager.currentSnapshotIsA.load());
    EXPECT_EQ (manager.aSnapshot.createXml()->toString(), aTreeBefore);
    EXPECT_EQ (manager.lastUIWidth, 900);

    // Parameters but no attributes: A is live and the width is the default.
    juce::XmlElement bare ("STATE");
    bare.createNewChildElement ("PARAMETERS");
    // copyXmlToBinary() replaces the earlier content of the block, so one block serves all three
    // states.
    juce::AudioProcessor::copyXmlToBinary (bare, block);
    // Starts from B, so that A being live afterwards is the work of the load.
    manager.currentSnapshotIsA = false;
    EXPECT_TRUE (manager.setStateInformation (block.getData(), (int) block.getSize(), true, {}));
    EXPECT_TRUE (manager.currentSnapshotIsA.load());
    EXPECT_EQ (manager.lastUIWidth, 1350);
    EXPECT_EQ (manager.currentPresetId, 0);

    // Attributes whose text is not their kind of value keep what the manager had.
    juce::XmlElement damaged ("STATE");
    damaged.createNewChildElement ("PARAMETERS");
    damaged.setAttribute ("lastUIWidth", "wide");
    // Too large for a 32-bit int, as 1e400 below is too large for a double; both count as
    // unreadable, not as a number to be clamped.
    damaged.setAttribute ("PresetID", "99999999999");
    damaged.setAttribute ("currentSnapshotIsA", "maybe");
    damaged.setAttribute ("aSnapshotWasModified", "1e400");
    juce::AudioProcessor::copyXmlToBinary (damaged, block);
    // Width 900 and id 4 differ from the defaults 1350 and 0 that the load above produced, so
    // falling back to a default would show.
    manager.lastUIWidth = 900;
    manager.currentPresetId = 4;
    manager.aSnapshotWasModified = true;
    EXPECT_TRUE (manager.setStateInformation (block.getData(), (int) block.getSize(), true, {}));
    EXPECT_EQ (manager.lastUIWidth, 900);
    EXPECT_EQ (manager.currentPresetId, 4);
    EXPECT_TRUE (manager.currentSnapshotIsA.load());
    EXPECT_TRUE (manager.aSnapshotWasModified);
}

// File presets take the ids from 3 upwards in list order; other ids go to loadBuiltInPreset().
// With three files, 3 to 5 are files.
TEST_F (PresetFolderTest, IdsRouteToFilesOrBuiltInPresets)
{
    writePresetFile ("One.xml", 1.0f);
    writePresetFile ("Two.xml", 2.0f);
    writePresetFile ("Three.xml", 3.0f);

    PresetTestProcessor processor;
    TestManager manager (processor);
    manager.setupAllPresets();
    const auto names = manager.getPresetList();
    ASSERT_EQ (names.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (manager.loadPreset (3 + i, names[i]));
        // The expected gain is looked up by name, so the test does not depend on the order in
        // which the scan lists the files.
        EXPECT_FLOAT_EQ (processor.get ("Gain"), names[i] == "One" ? 1.0f : (names[i] == "Two" ? 2.0f : 3.0f));
        EXPECT_EQ (manager.getCurrentPresetName(), names[i]);
        EXPECT_EQ (manager.currentPresetId, 3 + i);
    }

    EXPECT_TRUE (manager.builtInLoads.isEmpty());

    // 6 is the first id after the last file (3 + 3), so it checks the upper edge of the range, as
    // 2 checks the lower one.
    for (int id : { 1, 2, 6, 0 })
        manager.loadPreset (id, "Stock " + juce::String (id));

    EXPECT_EQ (manager.builtInLoads, juce::StringArray ({ "Stock 1", "Stock 2", "Stock 6", "Stock 0" }));
}

TEST_F (PresetFolderTest, ExternalPresetLoadsReportOnlyRealLoads)
{
    writePresetFile ("Good.xml", 4.0f);
    // The scan lists this file by its name, but its text does not decode as a binary state, so the
    // load has to fail at reading.
    folder.getChildFile ("Garbage.xml").replaceWithText ("<STATE/> not binary");
    folder.getChildFile ("Gone.xml").replaceWithText ("x");

    PresetTestProcessor processor;
    TestManager manager (processor);
    manager.setupAllPresets();
    // Deleted after the scan: the list still holds the name while the file is gone. "Nobody" below
    // was never listed.
    folder.getChildFile ("Gone.xml").deleteFile();

    EXPECT_TRUE (manager.loadExternalPreset ("Good"));
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 4.0f);
    EXPECT_FALSE (manager.loadExternalPreset ("Garbage"));
    EXPECT_FALSE (manager.loadExternalPreset ("Gone"));
    EXPECT_FALSE (manager.loadExternalPreset ("Nobody"));
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 4.0f);
}

// The live parameters belong to the current snapshot until a switch stores them, so each switch
// has to save one side before it loads the other.
TEST (StateAndPresetManager, SnapshotsSwitchAndCopyWithoutLosingData)
{
    PresetTestProcessor processor;
    TestManager manager (processor);
    processor.set ("Gain", 2.0f);
    manager.aSnapshotPresetName = "A preset";
    manager.aSnapshotWasModified = true;

    manager.switchToSnapshot (StateAndPresetManager::snapshotB); // B holds the construction-time values
    EXPECT_FALSE (manager.currentSnapshotIsA.load());
    // 5 is Gain's default, taken before A was changed to 2.
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 5.0f);
    processor.set ("Gain", 8.0f);
    manager.bSnapshotPresetName = "B preset";

    // Switching to the live snapshot again must not overwrite A with B's sound.
    manager.switchToSnapshot (StateAndPresetManager::snapshotB);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 8.0f);

    manager.switchToSnapshot (StateAndPresetManager::snapshotA);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 2.0f);
    // Name and flag travel with their snapshot. The star comes from A's flag and is added for
    // display only.
    EXPECT_EQ (manager.getDisplayPresetName(), "A preset*");
    manager.switchToSnapshot (StateAndPresetManager::snapshotB);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 8.0f);
    EXPECT_EQ (manager.getDisplayPresetName(), "B preset");

    // Copying B onto A: A takes B's tree, name and flag; switching to A changes nothing.
    manager.duplicateSnapshot (StateAndPresetManager::snapshotB);
    // The argument names the source, so A is the one overwritten here while B stays live.
    EXPECT_EQ (manager.aSnapshotPresetName, "B preset");
    EXPECT_FALSE (manager.aSnapshotWasModified);
    manager.switchToSnapshot (StateAndPresetManager::snapshotA);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 8.0f);
}

TEST (StateAndPresetManager, ModifiedMarkerFollowsChangesOutsideLoads)
{
    PresetTestProcessor processor;
    TestManager manager (processor);
    const auto preset = makePresetBytes ({ { "Gain", "3" } });
    manager.setStateInformation (preset.getData(), (int) preset.getSize(), false, "Clean");
    EXPECT_EQ (manager.getDisplayPresetName(), "Clean");

    // Changes that belong to a load, a switch, an undo or a store never mark the preset.
    struct Guard
    {
        const char* name;
        // Raises or lowers one flag. The function hides where it lives, as four are members of the
        // manager and one is a property of the GUI tree.
        std::function<void (bool)> set;
    };
    const Guard guards[] = {
        { "restoring", [&] (bool on) { manager.restoringState = on; } },
        { "loading", [&] (bool on) { manager.loadingPreset = on; } },
        { "switching", [&] (bool on) { manager.switchingSnapshot = on; } },
        { "storing", [&] (bool on) { manager.ignoreUndoManagerChanges = on; } },
        { "being loaded", [&] (bool on) { processor.guiState.setProperty ("isPresetBeingLoaded", on, nullptr); } },
    };

    for (const auto& guard : guards)
    {
        SCOPED_TRACE (guard.name);
        // userSets() delivers the notice before it returns, so the flag is up exactly while the
        // manager handles the change.
        guard.set (true);
        processor.userSets ("Gain", 4.0f, manager);
        guard.set (false);
        EXPECT_EQ (manager.getDisplayPresetName(), "Clean");
    }

    // No flag is up here. What sets this change apart from an edit by userSets() is the name of
    // its transaction.
    processor.undoManager.beginNewTransaction ("Load preset");
    processor.set ("Gain", 4.5f);
    processor.parameters.copyState();
    manager.changeListenerCallback (&processor.undoManager);
    EXPECT_EQ (manager.getDisplayPresetName(), "Clean");

    processor.userSets ("Gain", 6.0f, manager);
    EXPECT_EQ (manager.getDisplayPresetName(), "Clean*");
    // A second edit of a modified preset must not add a second star.
    processor.userSets ("Gain", 6.5f, manager);
    EXPECT_EQ (manager.getDisplayPresetName(), "Clean*");
    EXPECT_TRUE (manager.presetWasModified);
}

// A load is one step for the undo manager: a single undo brings back sound, name, marker and id
// together, and a redo loads again.
TEST_F (PresetFolderTest, UndoOfAPresetLoadBringsBackTheEditsBeforeIt)
{
    writePresetFile ("Lead.xml", 9.0f);
    PresetTestProcessor processor;
    TestManager manager (processor);
    manager.setupAllPresets();

    const auto preset = makePresetBytes ({ { "Gain", "3" } });
    manager.setStateInformation (preset.getData(), (int) preset.getSize(), false, "Rhythm");
    // Set by hand so that the undo has an id to return to; 2 differs from 3, the id of the only
    // file.
    manager.currentPresetId = 2;
    // Each edit is a transaction of its own. An undo that went one step too far would also take
    // back the Tone edit.
    processor.userSets ("Gain", 6.0f, manager);
    processor.userSets ("Tone", 1.0f, manager);
    ASSERT_EQ (manager.getDisplayPresetName(), "Rhythm*");

    manager.startLoadPresetAction (3, "Lead");
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 9.0f);
    EXPECT_EQ (manager.getDisplayPresetName(), "Lead");

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 6.0f);
    EXPECT_FLOAT_EQ (processor.get ("Tone"), 1.0f);
    EXPECT_EQ (manager.getDisplayPresetName(), "Rhythm*");
    EXPECT_EQ (manager.currentPresetId, 2);

    ASSERT_TRUE (processor.undoManager.redo());
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 9.0f);
    EXPECT_EQ (manager.getDisplayPresetName(), "Lead");
}

TEST_F (PresetFolderTest, StoringByName)
{
    PresetTestProcessor processor;
    TestManager manager (processor);
    manager.setupAllPresets();
    writePresetFile ("Old.xml", 1.0f);
    manager.setupAllPresets();

    // A modified preset is not stored (callers clear the flag first).
    manager.presetWasModified = true;
    EXPECT_TRUE (manager.storePreset ("Blocked", false).failed());
    EXPECT_FALSE (folder.getChildFile ("Blocked.xml").exists());
    manager.presetWasModified = false;

    processor.set ("Gain", 2.5f);
    ASSERT_TRUE (manager.storePreset ("New", false).wasOk());
    EXPECT_EQ (manager.getPresetList().strings.getLast(), "New"); // appended until the next scan
    EXPECT_EQ (manager.getCurrentPresetName(), "New");

    // Keeping an existing preset writes nothing and leaves the name with the sound it describes.
    const auto oldBytes = folder.getChildFile ("Old.xml").loadFileAsString();
    // True asks to keep a file that exists, and the caller learns of it through a failed result.
    EXPECT_TRUE (manager.storePreset ("Old", true).failed());
    EXPECT_EQ (folder.getChildFile ("Old.xml").loadFileAsString(), oldBytes);
    EXPECT_EQ (manager.getCurrentPresetName(), "New");

    // Replacing on purpose writes the new sound.
    ASSERT_TRUE (manager.storePreset ("Old", false).wasOk());
    // Moves the live value away first, so that 2.5 can only come from the file, which held 1
    // before it was replaced.
    processor.set ("Gain", 0.0f);
    EXPECT_TRUE (manager.loadExternalPreset ("Old"));
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 2.5f);
}

TEST_F (PresetFolderTest, FailedWritesSayWhyAndKeepTheOldPreset)
{
    PresetTestProcessor processor;
    TestManager manager (processor);
    writePresetFile ("Stuck.xml", 1.0f);
    manager.setupAllPresets();

    // The listed file became a folder with content: the write fails and leaves it whole.
    auto stuck = folder.getChildFile ("Stuck.xml");
    // A folder with something in it cannot simply be replaced by a file, which makes the write
    // fail after the name has passed its check.
    stuck.deleteFile();
    stuck.createDirectory();
    stuck.getChildFile ("keep").replaceWithText ("kept");
    manager.aSnapshotPresetName = "Before";

    const auto result = manager.storePreset ("Stuck", false);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_EQ (stuck.getChildFile ("keep").loadFileAsString(), "kept");
    // The name changes only with a successful store, so the display still describes the live
    // sound.
    EXPECT_EQ (manager.getCurrentPresetName(), "Before");
    // A failed write must not leave a temporary file beside the presets.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
}

TEST_F (PresetFolderTest, PresetNamesThatCannotBecomeFilesAreRefused)
{
    struct Case
    {
        juce::String name;
        bool accepted;
    };
    // Spaces, "#" and brackets are fine. Refused are blank names, both kinds of slash, two dots in
    // a row, a leading dot and control characters, which include the tab and 0x7f.
    const Case cases[] = {
        { "Clean Lead", true }, { "Solo #2 (live)", true }, { "", false }, { "   ", false }, { "a/b", false }, { "a\\b", false },
        { "..", false }, { "x..y", false }, { ".hidden", false }, { "tab\there", false }, { juce::String::charToString (0x7f), false },
    };

    PresetTestProcessor processor;
    TestManager manager (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StateAndPresetManager::checkPresetName (c.name).wasOk(), c.accepted);

        // storePreset() has to apply the rule by itself, for callers that did not ask
        // checkPresetName() first. Accepted names are not stored, so the folder has to stay empty.
        if (! c.accepted)
            EXPECT_TRUE (manager.storePreset (c.name, false).failed());
    }

    // Searches from the parent of the preset folder and downwards, so a file that a name like
    // "a/b" put elsewhere in the tree would be found too.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, true, "*").size(), 0);
}

// The lists of files and folders are static, while each manager has a preset list of its own; a
// rescan that finds a change has to bring those lists up to date.
TEST_F (PresetFolderTest, ManagersShareTheFolderLists)
{
    PresetTestProcessor processorA, processorB;
    TestManager first (processorA), second (processorB);
    writePresetFile ("Shared.xml", 1.0f);
    writePresetFile ("Band/InFolder.xml", 2.0f);

    first.setupAllPresets();
    second.setupAllPresets();
    // Counts the preset in the subfolder along with the one at the top level.
    EXPECT_EQ (second.getPresetList().size(), 2);
    EXPECT_EQ (StateAndPresetManager::getUserPresetFolderNames(), juce::StringArray ({ "Band" }));
    EXPECT_EQ (StateAndPresetManager::getUserPresetsInFoldersList()[0], juce::StringArray ({ "InFolder" }));

    // A new file found by one rescan reaches every registered manager.
    writePresetFile ("Later.xml", 3.0f);
    // Only the first manager scans; the second must learn of the file without a call of its own.
    first.setupAllPresets();
    EXPECT_TRUE (second.getPresetList().contains ("Later"));

    // Storing adds to the storing manager only, until a rescan finds the changed list.
    ASSERT_TRUE (second.storePreset ("Stored", false).wasOk());
    EXPECT_TRUE (second.getPresetList().contains ("Stored"));
    EXPECT_FALSE (first.getPresetList().contains ("Stored"));

    // A deleted preset leaves every list.
    ASSERT_TRUE (first.deleteUserPreset ("Later").wasOk());
    // Deleting acts on the file and on the lists of both managers, unlike storing, which reached
    // one list.
    EXPECT_FALSE (folder.getChildFile ("Later.xml").exists());
    EXPECT_FALSE (second.getPresetList().contains ("Later"));
    EXPECT_TRUE (first.deleteUserPreset ("Nobody").failed());
}
