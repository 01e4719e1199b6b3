#include "KX_core/presets/PresetManagerComponent.h"
#include "PresetTestSupport.h"

using namespace preset_test;

namespace
{
/** A bar with two stock presets in one category, as a product adds them. */
struct StockBar : PresetManagerComponent
{
    using PresetManagerComponent::PresetManagerComponent;

    void addStockPresets() override
    {
        if (withStock)
            addStockPresetsToMenu ("Factory", stockNames, nextItemId);
    }

    bool withStock = true;
    juce::StringArray stockNames { "Stock One", "Stock Two" };
};

struct CountingManager : TestManager
{
    using TestManager::TestManager;
    bool loadDefaultPreset() override { ++defaultLoads; return TestManager::loadDefaultPreset(); }
    bool loadZeroPreset() override { ++zeroLoads; return TestManager::loadZeroPreset(); }
    int defaultLoads = 0, zeroLoads = 0;
};

struct Entry
{
    int id;
    juce::String text;
    bool isSubMenu, enabled;
    bool operator== (const Entry& o) const { return id == o.id && text == o.text && isSubMenu == o.isSubMenu && enabled == o.enabled; }
};

std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        entries.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().subMenu != nullptr, it.getItem().isEnabled });
    return entries;
}

const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == title)
            return it.getItem().subMenu.get();
    return nullptr;
}

class PresetBarTest : public PresetFolderTest
{
protected:
    void SetUp() override
    {
        PresetFolderTest::SetUp();
        host.setSize (1200, 800);
    }

    void build (bool withStock = true)
    {
        manager = std::make_unique<CountingManager> (processor);
        bar = std::make_unique<StockBar> (host, manager.get(), true);
        bar->withStock = withStock;
        manager->presetManagerComponent = bar.get();
        host.addAndMakeVisible (*bar);
        bar->setBoundsFloat (0.0f, 0.0f, 1200.0f, 60.0f);
        manager->setupAllPresets();
    }

    void TearDown() override
    {
        bar.reset();
        manager.reset();
        PresetFolderTest::TearDown();
    }

    juce::Component host;
    PresetTestProcessor processor;
    std::unique_ptr<CountingManager> manager;
    std::unique_ptr<StockBar> bar;
};
} // namespace

TEST_F (PresetBarTest, MenuRootEntriesAndTheEmptyUserMenu)
{
    build();
    const auto& root = *bar->presetList.getRootMenu();

    const std::vector<Entry> expected {
        { 1, "Default Preset", false, true }, { 2, "Reset Everything", false, true }, { 0, "---", false, true },
        { 0, "My Presets_category", true, true }, { 0, "Factory_category", true, true }, { 0, "---", false, true },
        { -2, "Save As", false, true }, { -3, "Open Folder", false, true },
    };
    EXPECT_EQ (entriesOf (root), expected);
    EXPECT_EQ (entriesOf (*subMenuNamed (root, "My Presets_category")), (std::vector<Entry> { { -1, "No user presets yet", false, false } }));
    EXPECT_EQ (entriesOf (*subMenuNamed (root, "Factory_category")),
               (std::vector<Entry> { { 3, "Stock One", false, true }, { 4, "Stock Two", false, true } }));
}

TEST_F (PresetBarTest, UserPresetsInFoldersAndTicks)
{
    writePresetFile ("Band/Verse.xml", 1.0f);
    folder.getChildFile ("Empty").createDirectory();
    writePresetFile ("Loose.xml", 2.0f);
    build();

    const auto& root = *bar->presetList.getRootMenu();
    const auto* mine = subMenuNamed (root, "My Presets_category");
    ASSERT_NE (mine, nullptr);
    ASSERT_NE (subMenuNamed (*mine, "Empty_category"), nullptr);
    EXPECT_TRUE (entriesOf (*subMenuNamed (*mine, "Empty_category")).empty());
    const auto band = entriesOf (*subMenuNamed (*mine, "Band_category"));
    ASSERT_EQ (band.size(), 1u);
    EXPECT_EQ (band[0].text, "Verse");

    // Folders first, then the presets outside them; ids in menu order; stock after users.
    const auto mineEntries = entriesOf (*mine);
    ASSERT_EQ (mineEntries.size(), 3u);
    EXPECT_EQ (mineEntries[2].text, "Loose");
    EXPECT_EQ (mineEntries[2].id, 4);
    EXPECT_EQ (band[0].id, 3);
    EXPECT_EQ (entriesOf (*subMenuNamed (root, "Factory_category"))[0].id, 5);

    // The selected preset and the titles on the way to it are ticked, nothing else.
    bar->presetList.setSelectedId (3, juce::dontSendNotification);
    bar->updatePresetMenuHighlighting();
    for (juce::PopupMenu::MenuItemIterator it (root, true); it.next();)
    {
        const auto& item = it.getItem();
        const bool onPath = item.text == "My Presets_category" || item.text == "Band_category" || item.itemID == 3;
        EXPECT_EQ (item.isTicked, onPath) << item.text;
    }
    EXPECT_TRUE (bar->barDeleteButton.isEnabled() == false); // the manager's current preset is not a user preset yet
}

TEST_F (PresetBarTest, SteppingLandsOnlyOnPresets)
{
    struct Case
    {
        const char* label;
        int selected;            // 0: only text is shown
        juce::String text;       // for selected 0
        int currentPresetId;
        bool next;
        int expectedSelected;    // -100: not checked
        int defaultLoads, zeroLoads;
    };
    // Ids: 1 default, 2 reset, 3 and 4 stock; the menu's commands are -1, -2 and -3.
    const Case cases[] = {
        { "next from default runs reset", 1, {}, 1, true, -100, 0, 1 },
        { "previous from reset runs default", 2, {}, 2, false, -100, 1, 0 },
        { "next from the last wraps to default", 4, {}, 4, true, -100, 1, 0 },
        { "previous from default wraps to the last", 1, {}, 1, false, 4, 0, 0 },
        { "next steps on", 3, {}, 3, true, 4, 0, 0 },
        { "previous from the first stock runs reset", 3, {}, 3, false, -100, 0, 1 },
        { "modified last preset stays put", 0, "Stock Two*", 4, true, 4, 0, 0 },
        { "unlisted file steps to default, not Save As", 0, "Saved elsewhere*", -1, true, -100, 1, 0 },
        { "unlisted file steps back to the last", 0, "Saved elsewhere*", -1, false, 4, 0, 0 },
        { "modified first stock steps back to reset", 0, "Stock One*", 3, false, -100, 0, 1 },
        { "modified default steps to reset", 0, "Default Preset*", 1, true, -100, 0, 1 },
        { "modified reset steps back to default", 0, "reset everything*", 2, false, -100, 1, 0 },
    };

    build();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        manager->defaultLoads = manager->zeroLoads = 0;
        manager->currentPresetId = c.currentPresetId;

        if (c.selected != 0)
            bar->presetList.setSelectedId (c.selected, juce::dontSendNotification);
        else
            bar->presetList.setText (c.text, juce::dontSendNotification);

        bar->switchPreset (c.next);

        if (c.expectedSelected != -100)
            EXPECT_EQ (bar->presetList.getSelectedId(), c.expectedSelected);

        EXPECT_GE (bar->presetList.getSelectedId(), 0);
        EXPECT_EQ (manager->defaultLoads, c.defaultLoads);
        EXPECT_EQ (manager->zeroLoads, c.zeroLoads);
    }

    // Without users or stock, next from the reset text has nowhere further to go.
    bar->withStock = false;
    bar->presetsAvailableChanged (false);
    manager->zeroLoads = 0;
    bar->presetList.setText ("Reset Everything*", juce::dontSendNotification);
    bar->switchPreset (true);
    EXPECT_EQ (manager->zeroLoads, 1);
    EXPECT_NE (bar->presetList.getSelectedId(), -1);
}

TEST_F (PresetBarTest, ChoosingInTheListLoadsPresetsOnly)
{
    writePresetFile ("Lead.xml", 9.0f);
    build();

    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 9.0f);
    EXPECT_EQ (manager->getCurrentPresetName(), "Lead");
    EXPECT_TRUE (bar->undoButton.isEnabled());
    EXPECT_TRUE (bar->barDeleteButton.isEnabled());

    // A guard or a command id loads nothing.
    manager->switchingSnapshot = true;
    bar->presetList.setSelectedId (4, juce::sendNotificationSync);
    manager->switchingSnapshot = false;
    bar->presetList.setSelectedId (-2, juce::sendNotificationSync);
    EXPECT_TRUE (manager->builtInLoads.isEmpty());

    // Undo through the bar's button brings back the state before the load.
    bar->undoButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 5.0f);
    EXPECT_TRUE (bar->redoButton.isEnabled());
}

TEST_F (PresetBarTest, SavePanelAsksBeforeReplacingAndReportsFailures)
{
    writePresetFile ("Taken.xml", 1.0f);
    build();
    int closed = 0;
    bar->onSaveClosed = [&] { ++closed; };

    manager->aSnapshotPresetName = "Clean";
    manager->aSnapshotWasModified = manager->presetWasModified = true;
    bar->updatePresetName();
    bar->barSaveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    auto* panel = bar->savePanel.getComponent();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), &host);
    EXPECT_EQ (panel->presetNameEditor.getText(), "Clean");
    EXPECT_FALSE (panel->getBounds().isEmpty());

    // An empty or unsafe name stores nothing and keeps the panel open.
    for (const auto* name : { "", "../outside", ".hidden" })
    {
        panel->presetNameEditor.setText (name, true);
        panel->save();
        ASSERT_NE (bar->savePanel.getComponent(), nullptr);
    }
    EXPECT_FALSE (root.getChildFile ("outside.xml").exists());

    // A taken name asks first; the second SAVE replaces.
    const auto before = folder.getChildFile ("Taken.xml").loadFileAsString();
    panel->presetNameEditor.setText ("Taken", true);
    panel->save();
    ASSERT_NE (bar->savePanel.getComponent(), nullptr);
    EXPECT_EQ (panel->panelConfirmButton.getName(), "REPLACE");
    EXPECT_EQ (folder.getChildFile ("Taken.xml").loadFileAsString(), before);
    EXPECT_EQ (closed, 0);

    processor.set ("Gain", 3.0f);
    panel->save();
    EXPECT_EQ (bar->savePanel.getComponent(), nullptr);
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (bar->savePanelOpen);
    EXPECT_EQ (manager->getDisplayPresetName(), "Taken");
    EXPECT_FALSE (bar->undoButton.isEnabled());
    processor.set ("Gain", 0.0f);
    ASSERT_TRUE (manager->loadExternalPreset ("Taken"));
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 3.0f);

    // A write that fails says so, keeps the panel open and the old content.
    auto blocked = folder.getChildFile ("Blocked.xml");
    blocked.createDirectory();
    blocked.getChildFile ("keep").replaceWithText ("kept");
    bar->barSaveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    panel = bar->savePanel.getComponent();
    ASSERT_NE (panel, nullptr);
    panel->presetNameEditor.setText ("Blocked", true);
    panel->save();
    ASSERT_NE (bar->savePanel.getComponent(), nullptr);
    EXPECT_EQ (panel->panelTitle.getText(), "Could not save preset");
    EXPECT_EQ (blocked.getChildFile ("keep").loadFileAsString(), "kept");

    panel->cancel();
    EXPECT_EQ (bar->savePanel.getComponent(), nullptr);
    EXPECT_EQ (closed, 2);
}

TEST_F (PresetBarTest, DeletePanelDeletesTheCurrentUserPresetOrSaysItCannot)
{
    writePresetFile ("Doomed.xml", 1.0f);
    build();
    int closed = 0;
    bar->onDeleteClosed = [&] { ++closed; };

    // Not a user preset: nothing is deleted and the panel says so.
    bar->openDeletePanel();
    auto* panel = bar->deletePanel.getComponent();
    ASSERT_NE (panel, nullptr);
    panel->confirmDelete();
    ASSERT_NE (bar->deletePanel.getComponent(), nullptr);
    EXPECT_EQ (panel->panelTitle.getText(), "COULD NOT DELETE");
    EXPECT_TRUE (folder.getChildFile ("Doomed.xml").existsAsFile());
    panel->cancel();
    EXPECT_EQ (closed, 1);

    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    ASSERT_EQ (manager->getCurrentPresetName(), "Doomed");
    bar->openDeletePanel();
    bar->deletePanel->confirmDelete();
    EXPECT_EQ (bar->deletePanel.getComponent(), nullptr);
    EXPECT_FALSE (folder.getChildFile ("Doomed.xml").exists());
    EXPECT_FALSE (manager->getPresetList().contains ("Doomed"));
    EXPECT_EQ (closed, 2);
}

TEST_F (PresetBarTest, SaveAsListsOnlyFilesReallyInsideThePresetFolder)
{
    build();
    int closed = 0;
    bar->onSaveClosed = [&] { ++closed; };
    manager->aSnapshotPresetName = "Current";
    manager->aSnapshotWasModified = true;

    EXPECT_TRUE (bar->saveAsChosen ({}).failed()); // a cancelled dialog

    // A sibling whose path merely begins with the folder's path is outside it.
    const auto sibling = root.getChildFile ("My Presets-x").getChildFile ("Outside.xml");
    sibling.getParentDirectory().createDirectory();
    ASSERT_TRUE (bar->saveAsChosen (sibling).wasOk());
    EXPECT_TRUE (sibling.existsAsFile());
    EXPECT_FALSE (manager->getPresetList().contains ("Outside"));
    EXPECT_EQ (manager->getDisplayPresetName(), "Current*");
    EXPECT_EQ (closed, 0);

    const auto inside = folder.getChildFile ("Sub").getChildFile ("Inside.xml");
    ASSERT_TRUE (bar->saveAsChosen (inside).wasOk());
    EXPECT_TRUE (manager->getPresetList().contains ("Inside"));
    EXPECT_EQ (manager->getDisplayPresetName(), "Inside");
    EXPECT_EQ (manager->currentPresetId, 3);
    EXPECT_EQ (closed, 1);
}

TEST_F (PresetBarTest, OpenFolderUsesTheLauncherOnlyForAnExistingFolderAndNamesAMissingOne)
{
    build();
    juce::StringArray launched, reported;
    bar->folderLauncher.starter = [&] (const juce::StringArray& args) { launched = args; return true; };
    EXPECT_TRUE (bar->folderLauncher.onFailure != nullptr) << "a folder that cannot be opened is named in a pop-up";
    bar->folderLauncher.onFailure = [&] (const juce::String& target) { reported.add (target); };

    bar->openPresetFolder();
    ASSERT_FALSE (launched.isEmpty());
    EXPECT_EQ (launched[launched.size() - 1], folder.getFullPathName());

    launched.clear();
    folder.deleteRecursively();
    bar->openPresetFolder();
    EXPECT_TRUE (launched.isEmpty());
    EXPECT_EQ (reported, juce::StringArray (folder.getFullPathName()));
}

TEST_F (PresetBarTest, SnapshotButtonsSwitchAndCopy)
{
    build();
    EXPECT_EQ (bar->undoButton.getParentComponent(), bar.get());

    processor.set ("Gain", 2.0f);
    bar->snapshotBButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE (manager->currentSnapshotIsA.load());
    EXPECT_FALSE (bar->snapshotBButton.isEnabled());
    EXPECT_TRUE (bar->snapshotAButton.isEnabled());
    EXPECT_TRUE (bar->copyBToAButton.isVisible());
    EXPECT_FALSE (bar->copyAToBButton.isVisible());

    bar->copyBToAButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (bar->snapshotAButton.blinkCount, 4);
    EXPECT_TRUE (bar->snapshotAButton.isTimerRunning());

    // The manager's own bar: without undo and redo they are built but not shown; its end
    // detaches it from the manager.
    auto created = manager->createPresetManagerComponent (host, false);
    EXPECT_EQ (manager->presetManagerComponent, created.get());
    EXPECT_EQ (created->undoButton.getParentComponent(), nullptr);
    created.reset();
    EXPECT_EQ (manager->presetManagerComponent, nullptr);
    manager->refreshSnapshotButtons(); // harmless once the bar is gone
    manager->presetManagerComponent = bar.get();
}

TEST (PresetList, ArrowKeysAskForPresetsAndOtherKeysPassOn)
{
    PresetList list ("presets");
    int left = 0, right = 0;
    list.onLeftKeyPress = [&] { ++left; };
    list.onRightKeyPress = [&] { ++right; };

    struct Case
    {
        int key;
        bool consumed;
        int left, right;
    };
    const Case cases[] = {
        { juce::KeyPress::upKey, true, 1, 0 },    { juce::KeyPress::leftKey, true, 2, 0 },
        { juce::KeyPress::downKey, true, 2, 1 },  { juce::KeyPress::rightKey, true, 2, 2 },
        { juce::KeyPress::spaceKey, false, 2, 2 }, { 'a', false, 2, 2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (list.keyPressed (juce::KeyPress (c.key)), c.consumed) << c.key;
        EXPECT_EQ (left, c.left);
        EXPECT_EQ (right, c.right);
    }

    EXPECT_EQ (list.getTextWhenNothingSelected(), "DEFAULT");
    EXPECT_EQ (list.getTextWhenNoChoicesAvailable(), "No Presets");
}

TEST (PresetControls, NameEditorRefusesThe36thCharacter)
{
    PresetTextEditor editor (false);
    editor.setSize (400, 30);
    editor.insertTextAtCaret (juce::String::repeatedString ("x", 40));
    EXPECT_EQ (editor.getText().length(), 35);
}
