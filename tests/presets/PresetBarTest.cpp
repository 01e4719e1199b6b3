/*
 * Drives a preset bar and its save and delete panels against real preset files, then checks the
 * smaller preset controls without a bar. In the bar tests, files the menu should start with are
 * written first, then build() joins manager and bar and fills the menu, and the test acts through
 * the list, the buttons or the panels. Results are read back from the processor's "Gain", from the
 * manager's names and ids, and from the files themselves. Button clicks arrive as messages, so the
 * dispatch loop has to run before their effect can be checked.
 */
#include "KX_core/presets/PresetManagerComponent.h"
#include "PresetTestSupport.h"

using namespace preset_test;

namespace
{
/** A bar with two stock presets in one category, as a product adds them. */
struct StockBar : PresetManagerComponent
{
    using PresetManagerComponent::PresetManagerComponent;

    // nextItemId is passed on so that the stock entries continue the bar's own numbering. With no
    // user presets they get 3 and 4; with two user presets the first one gets 5.
    void addStockPresets() override
    {
        if (withStock)
            addStockPresetsToMenu ("Factory", stockNames, nextItemId);
    }

    // Read when the stock entries are added, so changing it leaves a menu that is already built as
    // it was. The stepping test therefore calls presetsAvailableChanged after clearing it.
    bool withStock = true;
    juce::StringArray stockNames { "Stock One", "Stock Two" };
};

// Counts calls to the two fixed presets and then passes them on, so the real load still happens.
// The count goes up before the load and does not depend on its result.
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
    // Compares all four fields, which lets a whole menu level be checked with one EXPECT_EQ on
    // vectors, including its order and length.
    bool operator== (const Entry& o) const { return id == o.id && text == o.text && isSubMenu == o.isSubMenu && enabled == o.enabled; }
};

std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    // The false keeps the iterator on this level: a submenu appears as one entry, and its contents
    // need a call of their own.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        entries.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().subMenu != nullptr, it.getItem().isEnabled });
    return entries;
}

/** Where a float-placed control lies in its parent, from its integer position and float rectangle. */
juce::Rectangle<float> placedIn (juce::Component& component)
{
    auto* positioner = dynamic_cast<FloatPrecisionPositioner*> (&component);
    // A component without float placement gives an empty rectangle at the origin. The placement
    // rows all expect a real size, so such a control fails its row instead of slipping through.
    return positioner != nullptr ? positioner->localFloatBounds + component.getPosition().toFloat() : juce::Rectangle<float>();
}

// Looks at one level only and returns the first entry with that title. The result is null when
// there is no such entry or when it has no submenu. The menu keeps ownership, so the pointer must
// not be used after the menu is rebuilt.
const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == title)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Owns the chain host, processor, manager and bar. The manager and bar do not exist until a test
// calls build(), which leaves room to prepare the preset folder first.
class PresetBarTest : public PresetFolderTest
{
protected:
    void SetUp() override
    {
        PresetFolderTest::SetUp();
        host.setSize (1200, 800);
    }

    // Call it after writing the files that should be in the menu. The order inside matters:
    // withStock and the manager's pointer to the bar are set before setupAllPresets, so the first
    // menu already has the wanted entries.
    void build (bool withStock = true)
    {
        manager = std::make_unique<CountingManager> (processor);
        // The last argument asks for undo and redo in the bar. With true the undo button is a
        // child of the bar; the snapshot test shows that with false it gets no parent.
        bar = std::make_unique<StockBar> (host, manager.get(), true);
        bar->withStock = withStock;
        // Set by hand because the fixture makes its own StockBar. A bar made by
        // createPresetManagerComponent is entered here by the manager itself.
        manager->presetManagerComponent = bar.get();
        host.addAndMakeVisible (*bar);
        bar->setBoundsFloat (0.0f, 0.0f, 1200.0f, 60.0f);
        manager->setupAllPresets();
    }

    void TearDown() override
    {
        // The bar goes first: it was given a raw pointer to the manager and detaches itself from
        // it when it ends, so the manager must still be alive then.
        bar.reset();
        manager.reset();
        PresetFolderTest::TearDown();
    }

    // Members are destroyed from last to first, so this order also keeps the host and processor
    // alive longer than the manager and bar that were built on them.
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

    // Ids 1 and 2 belong to the two fixed presets, titles and dividers have 0, and commands are
    // negative. Code that walks the ids has to tell these groups apart, since presets start at 3.
    const std::vector<Entry> expected {
        { 1, "Default Preset", false, true }, { 2, "Reset Everything", false, true }, { 0, "---", false, true },
        { 0, "My Presets_category", true, true }, { 0, "Factory_category", true, true }, { 0, "---", false, true },
        { -2, "Save As", false, true }, { -3, "Open Folder", false, true },
    };
    EXPECT_EQ (entriesOf (root), expected);
    // An empty user menu holds a disabled placeholder with id -1. It uses up no preset id, which
    // is why the stock presets below still start at 3.
    EXPECT_EQ (entriesOf (*subMenuNamed (root, "My Presets_category")), (std::vector<Entry> { { -1, "No user presets yet", false, false } }));
    EXPECT_EQ (entriesOf (*subMenuNamed (root, "Factory_category")),
               (std::vector<Entry> { { 3, "Stock One", false, true }, { 4, "Stock Two", false, true } }));
}

TEST_F (PresetBarTest, UserPresetsInFoldersAndTicks)
{
    writePresetFile ("Band/Verse.xml", 1.0f);
    // A folder without presets still gets a submenu, and that submenu stays empty: the "No user
    // presets yet" placeholder is not repeated in it.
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
    // Two folder titles and one loose preset. Ids follow the menu from top to bottom and titles
    // use none: Verse inside Band gets 3, Loose gets 4, and the first stock preset gets 5.
    ASSERT_EQ (mineEntries.size(), 3u);
    EXPECT_EQ (mineEntries[2].text, "Loose");
    EXPECT_EQ (mineEntries[2].id, 4);
    EXPECT_EQ (band[0].id, 3);
    EXPECT_EQ (entriesOf (*subMenuNamed (root, "Factory_category"))[0].id, 5);

    // The selected preset and the titles on the way to it are ticked, nothing else.
    bar->presetList.setSelectedId (3, juce::dontSendNotification);
    // The selection above was made without a notification, so nothing was loaded and the ticks are
    // asked for directly. The manager's current preset is also unchanged, which the delete button
    // check at the end relies on.
    bar->updatePresetMenuHighlighting();
    // The true makes the iterator go into submenus too, so a stray tick at any depth is found.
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
    // One step from one starting point. A row that lands on the default or reset preset is judged
    // by its load counter and leaves expectedSelected at -100; the other rows name the id the list
    // must show and expect both counters to stay at 0.
    struct Case
    {
        const char* label;
        int selected;            // 0: only text is shown
        // A trailing star marks a modified preset, and the text then matches no menu entry. This
        // changes the step at the end of the list: from a selected id 4 next wraps to the default,
        // but from "Stock Two*" it goes to the unmodified id 4.
        juce::String text;       // for selected 0
        // Kept in line with what the list shows: 4 goes with "Stock Two*", and -1 stands for a
        // file that is not in the menu.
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
        // All rows share one bar and manager, so what the previous row left behind is cleared
        // before each step.
        manager->defaultLoads = manager->zeroLoads = 0;
        manager->currentPresetId = c.currentPresetId;

        // Both branches stay silent, because a notification here could load a preset and spoil the
        // counters before the step is taken. Setting a text that matches no entry leaves the combo
        // box with selected id 0.
        if (c.selected != 0)
            bar->presetList.setSelectedId (c.selected, juce::dontSendNotification);
        else
            bar->presetList.setText (c.text, juce::dontSendNotification);

        bar->switchPreset (c.next);

        if (c.expectedSelected != -100)
            EXPECT_EQ (bar->presetList.getSelectedId(), c.expectedSelected);

        // Holds for all rows, also those marked -100: a negative id would mean the step had landed
        // on a command or on the placeholder.
        EXPECT_GE (bar->presetList.getSelectedId(), 0);
        EXPECT_EQ (manager->defaultLoads, c.defaultLoads);
        EXPECT_EQ (manager->zeroLoads, c.zeroLoads);
    }

    // Without users or stock, next from the reset text has nowhere further to go.
    bar->withStock = false;
    // Rebuilds the menu without stock. Behind ids 1 and 2 only the disabled -1 placeholder and the
    // commands remain, so a step that simply took the next entry would select one of those. The
    // reset preset is loaded again instead.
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

    // The synchronous notification means the load has finished when this call returns. Lead.xml is
    // the first user preset and so has id 3.
    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.get ("Gain"), 9.0f);
    EXPECT_EQ (manager->getCurrentPresetName(), "Lead");
    EXPECT_TRUE (bar->undoButton.isEnabled());
    EXPECT_TRUE (bar->barDeleteButton.isEnabled());

    // A guard or a command id loads nothing.
    manager->switchingSnapshot = true;
    // Id 4 is the first stock preset here. While switchingSnapshot is set, a change in the list
    // must not start a load.
    bar->presetList.setSelectedId (4, juce::sendNotificationSync);
    manager->switchingSnapshot = false;
    // The guard is lowered first, so that this selection is turned away because of its negative id
    // and not because of the guard.
    bar->presetList.setSelectedId (-2, juce::sendNotificationSync);
    EXPECT_TRUE (manager->builtInLoads.isEmpty());

    // Undo through the bar's button brings back the state before the load.
    bar->undoButton.triggerClick();
    // triggerClick posts a message and returns at once; without this loop the checks would run
    // before the click was handled.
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
    // Even with both modified flags raised, the name editor must offer the plain "Clean", without
    // the star that a display name such as "Current*" carries.
    manager->aSnapshotWasModified = manager->presetWasModified = true;
    bar->updatePresetName();
    bar->barSaveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    // savePanel turns null when the panel is deleted, but the raw pointer taken here does not. The
    // test therefore checks savePanel again after calls to save() before it goes on using panel.
    auto* panel = bar->savePanel.getComponent();
    ASSERT_NE (panel, nullptr);
    // The panel belongs to the host because a component is clipped to its parent, and the bar is
    // only 60 pixels high.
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
    // "../outside" counted from the preset folder would end up here, one level above it.
    EXPECT_FALSE (root.getChildFile ("outside.xml").exists());

    // A taken name asks first; the second SAVE replaces.
    const auto before = folder.getChildFile ("Taken.xml").loadFileAsString();
    panel->presetNameEditor.setText ("Taken", true);
    // The first save() on a taken name writes nothing; it only turns the button into REPLACE. The
    // file is compared with its earlier content to prove that, and onSaveClosed has not been
    // called.
    panel->save();
    ASSERT_NE (bar->savePanel.getComponent(), nullptr);
    EXPECT_EQ (panel->panelConfirmButton.getName(), "REPLACE");
    EXPECT_EQ (folder.getChildFile ("Taken.xml").loadFileAsString(), before);
    EXPECT_EQ (closed, 0);

    // Gain changes between the two calls so the stored value shows which one wrote the file. It is
    // then set to 0, and loading "Taken" has to bring back 3.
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

    // A write that fails says so, and why, keeps the panel open and the old content.
    juce::StringArray told;
    // Takes the place of the bar's message to the user, so the text can be checked and nothing
    // waits for a click.
    bar->tellSaveFailed = [&told] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
    auto blocked = folder.getChildFile ("Blocked.xml");
    // A folder with the preset's file name makes the write fail. The file inside it shows
    // afterwards that the folder was not replaced or emptied.
    blocked.createDirectory();
    blocked.getChildFile ("keep").replaceWithText ("kept");
    bar->barSaveButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // The earlier panel was deleted by its successful save, so the pointer has to be fetched
    // again.
    panel = bar->savePanel.getComponent();
    ASSERT_NE (panel, nullptr);
    panel->presetNameEditor.setText ("Blocked", true);
    panel->save();
    ASSERT_NE (bar->savePanel.getComponent(), nullptr);
    EXPECT_EQ (panel->panelTitle.getText(), "Could not save preset");
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].startsWith ("Preset not saved: " + blocked.getFullPathName())) << told[0];
    EXPECT_TRUE (told[0].contains ("is a folder, not a file")) << told[0];
    EXPECT_EQ (blocked.getChildFile ("keep").loadFileAsString(), "kept");

    panel->cancel();
    EXPECT_EQ (bar->savePanel.getComponent(), nullptr);
    // One successful save and one cancel make 2. The refused names, the replace question and the
    // failed write left the panel open and did not count.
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
    // The panel was opened by a direct call because the bar's delete button is disabled while the
    // current preset is not a user preset. The panel has to cope with that state on its own.
    auto* panel = bar->deletePanel.getComponent();
    ASSERT_NE (panel, nullptr);
    panel->confirmDelete();
    ASSERT_NE (bar->deletePanel.getComponent(), nullptr);
    EXPECT_EQ (panel->panelTitle.getText(), "COULD NOT DELETE");
    EXPECT_TRUE (folder.getChildFile ("Doomed.xml").existsAsFile());
    panel->cancel();
    EXPECT_EQ (closed, 1);

    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    // Stops the test unless the right preset is current, since deletion acts on the manager's
    // current preset and not on a name given to the panel.
    ASSERT_EQ (manager->getCurrentPresetName(), "Doomed");
    bar->openDeletePanel();
    // Reached through deletePanel because a successful delete also removes the panel. The local
    // pointer from the first part belongs to a panel that was already cancelled.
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
    // Gives the display name "Current*", so a later check can tell whether a save took over as the
    // current preset or left it alone.
    manager->aSnapshotWasModified = true;

    EXPECT_TRUE (bar->saveAsChosen ({}).failed()); // a cancelled dialog

    // A sibling whose path merely begins with the folder's path is outside it.
    const auto sibling = root.getChildFile ("My Presets-x").getChildFile ("Outside.xml");
    sibling.getParentDirectory().createDirectory();
    // Saving outside the folder succeeds as a plain export: the file is written, but the list, the
    // current name and its star stay as they were, and onSaveClosed is not called.
    ASSERT_TRUE (bar->saveAsChosen (sibling).wasOk());
    EXPECT_TRUE (sibling.existsAsFile());
    EXPECT_FALSE (manager->getPresetList().contains ("Outside"));
    EXPECT_EQ (manager->getDisplayPresetName(), "Current*");
    EXPECT_EQ (closed, 0);

    const auto inside = folder.getChildFile ("Sub").getChildFile ("Inside.xml");
    // The folder "Sub" does not exist yet, so the save has to create it. As the only user preset,
    // the new one gets id 3 and becomes current.
    ASSERT_TRUE (bar->saveAsChosen (inside).wasOk());
    EXPECT_TRUE (manager->getPresetList().contains ("Inside"));
    EXPECT_EQ (manager->getDisplayPresetName(), "Inside");
    EXPECT_EQ (manager->currentPresetId, 3);
    EXPECT_EQ (closed, 1);
}

// The dialog asks before replacing the file as typed, and a preset is saved with the preset
// extension: "Clean" typed where "Clean.xml" exists replaced that preset without a word. A save
// that fails was not told either.
TEST_F (PresetBarTest, SaveAsAsksBeforeReplacingAPresetTheDialogDidNotNameAndTellsAFailure)
{
    build();
    manager->aSnapshotPresetName = "Current";
    juce::StringArray questions, failures;
    bool answer = false;
    // Answers at once through the reply callback. answer is captured by reference, so the test can
    // change the user's choice between two saves without installing a new function.
    bar->askToReplace = [&] (const juce::String& question, std::function<void (bool)> reply)
    {
        questions.add (question);
        reply (answer);
    };
    bar->tellSaveFailed = [&] (const juce::String& title, const juce::String& message) { failures.add (title + ": " + message); };

    const auto existing = folder.getChildFile ("Clean.xml");
    ASSERT_TRUE (existing.replaceWithText ("<kept/>"));

    bar->saveChosenFileAskingAndTelling (folder.getChildFile ("Clean"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("\"Clean\""));
    EXPECT_EQ (existing.loadFileAsString(), "<kept/>") << "replaced although the user said no";

    answer = true;
    bar->saveChosenFileAskingAndTelling (folder.getChildFile ("Clean"));
    // The count runs through the whole test: one question was refused and one accepted. The two
    // saves that follow must leave it at 2.
    EXPECT_EQ (questions.size(), 2);
    EXPECT_NE (existing.loadFileAsString(), "<kept/>");
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");

    // Named as it will be written, or new: no question beyond the dialog's own.
    bar->saveChosenFileAskingAndTelling (folder.getChildFile ("Clean.xml"));
    bar->saveChosenFileAskingAndTelling (folder.getChildFile ("Brand New"));
    EXPECT_EQ (questions.size(), 2);
    EXPECT_TRUE (folder.getChildFile ("Brand New.xml").existsAsFile());

    // A file that cannot be written: the user is told which and why, and nothing else changes.
    const auto blocker = root.getChildFile ("not-a-folder");
    // An ordinary file stands where a folder is needed, so a preset below it cannot be created.
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    bar->saveChosenFileAskingAndTelling (blocker.getChildFile ("Preset.xml"));
    ASSERT_EQ (failures.size(), 1);
    EXPECT_TRUE (failures[0].startsWith ("Preset not saved: ")) << failures[0];
    EXPECT_TRUE (failures[0].contains (blocker.getChildFile ("Preset.xml").getFullPathName())) << failures[0];

    bar->saveChosenFileAskingAndTelling ({}); // a cancelled dialog
    // saveAsChosen reports a cancelled dialog as a failed result, but the user must not be told of
    // it as an error, so the count stays at 1.
    EXPECT_EQ (failures.size(), 1);
}

TEST_F (PresetBarTest, OpenFolderUsesTheLauncherOnlyForAnExistingFolderAndNamesAMissingOne)
{
    build();
    juce::StringArray launched, reported;
    // Records the arguments instead of starting a program. Returning true reports a successful
    // start, so onFailure is not expected in the first half.
    bar->folderLauncher.starter = [&] (const juce::StringArray& args) { launched = args; return true; };
    // Checked before it is replaced below, because afterwards the handler would be the test's own
    // and prove nothing about the bar.
    EXPECT_TRUE (bar->folderLauncher.onFailure != nullptr) << "a folder that cannot be opened is named in a pop-up";
    bar->folderLauncher.onFailure = [&] (const juce::String& target) { reported.add (target); };

    bar->openPresetFolder();
    ASSERT_FALSE (launched.isEmpty());
    EXPECT_EQ (launched[launched.size() - 1], folder.getFullPathName());

    // Cleared so the arguments of the first launch cannot be mistaken for a second one.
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
    // With B active its own button is disabled and A's is enabled, and only the copy button that
    // leads from B to A is shown.
    EXPECT_FALSE (manager->currentSnapshotIsA.load());
    EXPECT_FALSE (bar->snapshotBButton.isEnabled());
    EXPECT_TRUE (bar->snapshotAButton.isEnabled());
    EXPECT_TRUE (bar->copyBToAButton.isVisible());
    EXPECT_FALSE (bar->copyAToBButton.isVisible());

    bar->copyBToAButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // The blink belongs to the button of the snapshot that was copied into, not to the active one.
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
    // The created bar had taken over this pointer and cleared it when it ended, so the fixture's
    // bar is put back.
    manager->presetManagerComponent = bar.get();
}

TEST (PresetList, ArrowKeysAskForPresetsAndOtherKeysPassOn)
{
    PresetList list ("presets");
    int left = 0, right = 0;
    list.onLeftKeyPress = [&] { ++left; };
    list.onRightKeyPress = [&] { ++right; };

    // left and right are running totals over the rows, so the order of the table matters. Up and
    // left ask for the previous preset, down and right for the next; keys that are not consumed go
    // on to the parent component.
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
    // Forty characters arrive as one block, as when pasting: the block is cut to the 35 that fit,
    // not refused as a whole.
    editor.insertTextAtCaret (juce::String::repeatedString ("x", 40));
    EXPECT_EQ (editor.getText().length(), 35);
}

// The bar laid out at (0.5, 0.25, 1200 x 60) in a 1000 x 701 host, and both panels: every control at
// its place to within a hundredth of a pixel, so each sits centred and sized as designed.
TEST_F (PresetBarTest, BarAndPanelsPlaceEveryControl)
{
    build();
    host.setSize (1000, 701);
    bar->setBoundsFloat (0.5f, 0.25f, 1200.0f, 60.0f);
    bar->openSavePanel();
    auto* save = bar->savePanel.getComponent();
    ASSERT_NE (save, nullptr);

    struct Placement
    {
        const char* what;
        juce::Component* component;
        // In the parent's coordinates, including the fraction lost when the parent's position was
        // made an integer. The save panel lies at x 331.76, so its inner middle is 0.76 + 336.48 /
        // 2 = 169, and the title is centred there: 92.451 + 153.098 / 2 = 169.
        juce::Rectangle<float> expected;
    };
    // The list is centred on the bar: 366.816 + 467.368 / 2 = 600.5, which is the bar's offset 0.5
    // plus half of 1200. The two copy buttons overlap on purpose of the layout, as one is hidden
    // while the other is shown.
    const Placement onTheBar[] = {
        { "preset list", &bar->presetList, { 366.816f, 6.25f, 467.368f, 48.0f } },
        { "previous arrow", &bar->previousPresetButton, { 385.864f, 20.65f, 8.64f, 19.2f } },
        { "next arrow", &bar->nextPresetButton, { 806.496f, 20.65f, 8.64f, 19.2f } },
        { "snapshot A", &bar->snapshotAButton, { 5.003f, 20.41f, 29.52f, 19.68f } },
        { "copy A to B", &bar->copyAToBButton, { 37.475f, 20.41f, 19.68f, 19.68f } },
        { "copy B to A", &bar->copyBToAButton, { 36.491f, 20.41f, 19.68f, 19.68f } },
        { "snapshot B", &bar->snapshotBButton, { 60.107f, 20.41f, 29.52f, 19.68f } },
        { "redo", &bar->redoButton, { 1167.974f, 18.25f, 26.526f, 24.0f } },
        { "undo", &bar->undoButton, { 1118.9f, 18.25f, 26.526f, 24.0f } },
        { "save panel", save, { 331.76f, 238.34f, 336.48f, 168.24f } },
        { "save title", &save->panelTitle, { 92.451f, 36.512f, 153.098f, 21.871f } },
        { "name editor", &save->presetNameEditor, { 37.773f, 86.142f, 262.454f, 20.189f } },
        { "SAVE", &save->panelConfirmButton, { 37.907f, 126.52f, 127.593f, 20.189f } },
        { "CANCEL (save)", &save->panelCancelButton, { 172.499f, 126.52f, 127.593f, 20.189f } },
    };

    auto check = [] (const auto& rows)
    {
        for (const auto& row : rows)
        {
            const auto placed = placedIn (*row.component);
            EXPECT_NEAR (placed.getX(), row.expected.getX(), 0.01f) << row.what;
            EXPECT_NEAR (placed.getY(), row.expected.getY(), 0.01f) << row.what;
            EXPECT_NEAR (placed.getWidth(), row.expected.getWidth(), 0.01f) << row.what;
            EXPECT_NEAR (placed.getHeight(), row.expected.getHeight(), 0.01f) << row.what;
        }
    };
    check (onTheBar);

    // The arrows' click areas: their integer bounds grown by 10 pixels.
    EXPECT_EQ (bar->previousPresetOverlay.getBounds(), juce::Rectangle<int> (375, 10, 30, 40));
    // The next arrow spans x 806.496 to 815.136 and y 20.65 to 39.85. The whole pixels around it
    // are (806, 20, 10, 20), and 10 more on each side give (796, 10, 30, 40).
    EXPECT_EQ (bar->nextPresetOverlay.getBounds(), juce::Rectangle<int> (796, 10, 30, 40));

    save->cancel();
    bar->openDeletePanel();
    auto* remove = bar->deletePanel.getComponent();
    ASSERT_NE (remove, nullptr);

    // Both panels are centred across the 1000 pixel host: 344.378 + 311.244 / 2 = 500. This one is
    // centred in height as well, 266.38 + 168.24 / 2 = 350.5, while the middle of the save panel
    // lies higher, at 322.46.
    const Placement deletion[] = {
        { "delete panel", remove, { 344.378f, 266.38f, 311.244f, 168.24f } },
        { "delete title", &remove->panelTitle, { 26.455f, 23.934f, 259.09f, 37.013f } },
        { "DELETE", &remove->panelConfirmButton, { 53.037f, 103.848f, 100.103f, 28.601f } },
        { "CANCEL (delete)", &remove->panelCancelButton, { 158.86f, 103.848f, 100.103f, 28.601f } },
    };
    check (deletion);
    remove->cancel();
}

namespace
{
// Paints straight into a transparent image, so hover and press can be given as arguments without
// mouse events and translucent fills keep their alpha. It is a template because paintButton is
// protected in juce::Button and must be called through the button's own type. The button needs a
// size beforehand.
template <typename Button>
juce::Image paintedButton (Button& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

// Compares channel by channel with some slack, since blending and reading back a translucent pixel
// can shift a value by rounding.
bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

// The panels' buttons: plain ones dark, custom ones light while enabled; a custom colour shows only
// on a disabled button, at 30 % of its brightness and alpha 0.7.
TEST (PresetControls, PanelButtonFillsFollowStyleAndState)
{
    const auto darkened = [] (juce::Colour c) { return c.withMultipliedBrightness (0.3f).withAlpha (0.7f); };
    const struct
    {
        const char* what;
        // Runs on a new button in each row, so colours do not carry over. The last row sets
        // crimson and takes it back, and must then match the plain disabled button, 45, and not
        // the darkened crimson.
        std::function<void (PresetManagerPopupWindowButton&)> set;
        bool enabled, highlighted;
        juce::Colour fill;
    } cases[] = {
        { "plain", [] (auto&) {}, true, false, juce::Colour (89, 89, 89) },
        { "plain, hovered", [] (auto&) {}, true, true, juce::Colour (80, 80, 80) },
        { "plain, disabled", [] (auto&) {}, false, false, juce::Colour (45, 45, 45) },
        { "white", [] (auto& b) { b.setColor (juce::Colours::white); }, true, false, juce::Colour (217, 217, 217) },
        { "white, hovered", [] (auto& b) { b.setColor (juce::Colours::white); }, true, true, juce::Colour (234, 234, 234) },
        { "white, disabled", [] (auto& b) { b.setColor (juce::Colours::white); }, false, false, darkened (juce::Colours::white) },
        { "crimson, disabled", [] (auto& b) { b.setColor (juce::Colours::crimson); }, false, false, darkened (juce::Colours::crimson) },
        { "reset to plain, disabled", [] (auto& b) { b.setColor (juce::Colours::crimson); b.resetNoColor(); }, false, false, juce::Colour (45, 45, 45) },
    };

    for (const auto& c : cases)
    {
        PresetManagerPopupWindowButton button ("SAVE");
        button.setSize (120, 40);
        c.set (button);
        button.setEnabled (c.enabled);
        // Left of the caption, clear of the rounded corners.
        const auto fill = paintedButton (button, c.highlighted, false).getPixelAt (12, 20);
        EXPECT_TRUE (sameColour (fill, c.fill)) << c.what << ": " << fill.toDisplayString (true) << " for " << c.fill.toDisplayString (true);
    }
}

// The quit cross: grey alone at rest; light over a translucent square when hovered or pressed.
TEST (PresetControls, QuitButtonCrossAndFillFollowTheMouse)
{
    PresetManagerQuitButton quit;
    // An odd side gives one exact middle pixel, (50, 50), where the strokes cross. The fill is
    // read at (50, 15), in the same column but away from both diagonals.
    quit.setSize (101, 101);

    const struct
    {
        bool highlighted, down;
        // The cross has one lighter shade for hover and press alike, while the fill tells them
        // apart. When both are true the pressed fill, 70, wins over the hover fill, 55.
        juce::Colour cross, fill;
    } cases[] = {
        { false, false, juce::Colour (150, 150, 150), juce::Colours::transparentBlack },
        { true, false, juce::Colour (200, 200, 200), juce::Colour (55, 55, 55).withAlpha (0.8f) },
        { false, true, juce::Colour (200, 200, 200), juce::Colour (70, 70, 70).withAlpha (0.8f) },
        { true, true, juce::Colour (200, 200, 200), juce::Colour (70, 70, 70).withAlpha (0.8f) },
    };

    for (const auto& c : cases)
    {
        const auto image = paintedButton (quit, c.highlighted, c.down);
        const auto where = juce::String ("highlighted ") + (c.highlighted ? "yes" : "no") + ", down " + (c.down ? "yes" : "no");
        // Where the two strokes cross, the cross covers the pixel; beside it only the fill shows.
        EXPECT_TRUE (sameColour (image.getPixelAt (50, 50).withAlpha ((juce::uint8) 255), c.cross, 6)) << where << ": " << image.getPixelAt (50, 50).toDisplayString (true);
        EXPECT_TRUE (sameColour (image.getPixelAt (50, 15), c.fill)) << where << ": " << image.getPixelAt (50, 15).toDisplayString (true);
    }
}

// A menu entry without an owner box is sized as in a 38 pixel high box; with one, by the box.
TEST (PresetControls, WrappedMenuEntryTakesItsHeightFromTheOwnerOr38)
{
    juce::Label content;
    // The 38 pixel box is the reference for the entry without an owner, and the 60 pixel box shows
    // that the height really follows the box and is not fixed.
    juce::ComboBox box38, box60;
    box38.setSize (200, 38);
    box60.setSize (200, 60);

    KX_Core::PresetButtonComponentWrapper alone (content, nullptr), in38 (content, &box38), in60 (content, &box60);
    int w = 0, h = 0, w38 = 0, h38 = 0, w60 = 0, h60 = 0;
    alone.getIdealSize (w, h);
    in38.getIdealSize (w38, h38);
    in60.getIdealSize (w60, h60);

    EXPECT_GT (w, 0);
    EXPECT_EQ (std::pair (w, h), std::pair (w38, h38));
    EXPECT_GT (h60, h38);
}
