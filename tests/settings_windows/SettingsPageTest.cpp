/*
 * Drives the settings page by triggering its buttons and reads the results back from the page,
 * from its callbacks and from the settings store. The page builds its sections from two
 * constructor flags, the first for recording and the second for the DSP quality row; value popups
 * and stereo input are added by later calls. The store is a singleton shared by the whole process,
 * so the fixture drops it before and after each test. Stored values must be in place before the
 * page and its rows are built.
 */
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/settings_windows/KXSettingsComponent.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs the message loop for the given time, so that messages posted by the code under test are
// delivered before the test goes on.
void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** A page over a settings store in a temporary home folder. */
struct SettingsPageFixture : ::testing::Test
{
    // Constructed before SetUp and destroyed after TearDown, so the store is opened and dropped
    // while the temporary folder still exists.
    RedirectedHome home;

    // An instance left by an earlier test would still hold that test's values and file; without
    // it, the next getInstance makes a store for this test's home.
    void SetUp() override { SettingsManager::deleteInstance(); }
    void TearDown() override { SettingsManager::deleteInstance(); }

    static SettingsManager& store() { return *SettingsManager::getInstance(); }

    static juce::StringArray sectionTitles (const KXSettingsComponent& page)
    {
        juce::StringArray titles;

        for (auto* s : page.sections)
            titles.add (s->getTitle());

        return titles;
    }

    static KXToggleSettingComponent& toggleRow (KXSettingsSectionComponent* section, const char* title)
    {
        auto* row = dynamic_cast<KXToggleSettingComponent*> (section->findRow (title));
        EXPECT_NE (row, nullptr) << title;
        return *row;
    }

    static void click (juce::Button& b)
    {
        // triggerClick only posts a message; the button changes and its handlers run while pump is
        // dispatching.
        b.triggerClick();
        pump();
    }
};
} // namespace

TEST_F (SettingsPageFixture, SectionsComeInOrderWithRecordingLast)
{
    KXSettingsComponent empty (false, false);
    EXPECT_TRUE (empty.sections.isEmpty());
    empty.setBoundsFloat (0.0f, 0.0f, 400.0f, 200.0f); // no sections: layout does nothing

    KXSettingsComponent page (true, true);
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);
    EXPECT_EQ (sectionTitles (page), juce::StringArray ({ "Audio", "Preferences", "Recording" }));

    // Adding the option a second time must leave a single row, so callers need not remember
    // whether they have added it.
    page.addShowValuePopupsSettingsOption();
    EXPECT_EQ (page.getSettingsSection()->rows.size(), 1);
}

TEST_F (SettingsPageFixture, StereoRowComesAndGoesWithTheInputs)
{
    // The two pages differ in the quality row: the first has an audio section from the start, the
    // second gets one only while the stereo row needs it.
    KXSettingsComponent page (false, true), noQuality (false, false);

    page.setIsStereoAvailable (true);
    // The repeated call must not add a second input row: the count stays at one quality row plus
    // one input row.
    page.setIsStereoAvailable (true);
    EXPECT_EQ (page.getAudioSection()->rows.size(), 2);
    EXPECT_EQ (page.getAudioSection()->rows[1]->getTitle(), "Input mode:");

    page.setIsStereoAvailable (false);
    EXPECT_EQ (page.getAudioSection()->rows.size(), 1);

    noQuality.setIsStereoAvailable (true);
    ASSERT_NE (noQuality.getAudioSection(), nullptr);
    noQuality.setIsStereoAvailable (false);
    // The stereo row was the section's only one, so the section goes with it rather than staying
    // as an empty panel.
    EXPECT_EQ (noQuality.getAudioSection(), nullptr);
    noQuality.setLastQualityState (true); // no quality row: nothing happens
}

TEST_F (SettingsPageFixture, RadioRowsCallTheirHooksOncePerChange)
{
    KXSettingsComponent page (false, true);
    page.setIsStereoAvailable (true);
    std::vector<bool> mono, quality;
    page.setMonoStatus = [&mono] (bool m) { mono.push_back (m); };
    page.setUltraQualityStatus = [&quality] (bool h) { quality.push_back (h); };

    // These two calls put known states on the buttons without running the hooks, so the lists
    // below hold only what the clicks report.
    page.refreshMonoStereoButtons (true);
    page.setLastQualityState (false);
    EXPECT_TRUE (mono.empty());
    EXPECT_TRUE (quality.empty());

    auto& input = toggleRow (page.getAudioSection(), "Input mode:");
    EXPECT_TRUE (input.firstButton.getToggleState());

    click (input.secondButton); // Stereo
    click (input.secondButton); // Stereo again: nothing
    click (input.firstButton);  // Mono
    click (input.firstButton);  // Mono again: reported again
    EXPECT_EQ (mono, (std::vector<bool> { false, true, true }));
    // Exactly one of the pair is on, even after the repeated click on the button that was already
    // chosen.
    EXPECT_NE (input.firstButton.getToggleState(), input.secondButton.getToggleState());

    // The quality was set to false above, so the first button is a real change and reports true
    // once.
    click (toggleRow (page.getAudioSection(), "DSP quality:").firstButton);
    EXPECT_EQ (quality, std::vector<bool> { true });
}

TEST_F (SettingsPageFixture, FormatAndValuePopupChoicesAreWrittenToTheStore)
{
    KXSettingsComponent page (true, false);
    std::vector<bool> popups;
    // The hook is set before the row is added, because setting up the row already reports the
    // current choice.
    page.setValuePopupsStatus = [&popups] (bool show) { popups.push_back (show); };
    page.addShowValuePopupsSettingsOption();

    auto& format = toggleRow (page.getRecordingSection(), "Format:");
    EXPECT_TRUE (format.firstButton.getToggleState()); // no stored choice: .WAV
    click (format.secondButton);
    EXPECT_TRUE (store().getBoolSettingFor (REC_OGG_FORMAT));
    click (format.firstButton);
    EXPECT_FALSE (store().getBoolSettingFor (REC_OGG_FORMAT));

    // A store without the key: written as false, "On" selected and reported.
    auto& values = toggleRow (page.getSettingsSection(), "Show values:");
    EXPECT_TRUE (values.firstButton.getToggleState());
    EXPECT_EQ (popups, std::vector<bool> { true });
    click (values.secondButton);
    // The key holds the negative: true means that popups are off. The second button therefore
    // writes true and the first one false.
    EXPECT_TRUE (store().getBoolSettingFor (VALUE_POPUPS_OFF));
    click (values.firstButton);
    EXPECT_FALSE (store().getBoolSettingFor (VALUE_POPUPS_OFF));
}

TEST_F (SettingsPageFixture, StoredChoicesAreShownOnANewPage)
{
    // Both choices are stored before the page exists, as if left by an earlier session.
    store().setBoolSetting (REC_OGG_FORMAT, true);
    store().setBoolSetting (VALUE_POPUPS_OFF, true);

    KXSettingsComponent page (true, false);
    bool hookRan = false;
    page.setValuePopupsStatus = [&hookRan] (bool) { hookRan = true; };
    page.addShowValuePopupsSettingsOption();

    EXPECT_TRUE (toggleRow (page.getRecordingSection(), "Format:").secondButton.getToggleState());
    EXPECT_TRUE (toggleRow (page.getSettingsSection(), "Show values:").secondButton.getToggleState());
    // With "off" already stored, setting up the row shows that choice without calling the hook,
    // unlike the case of a store without the key.
    EXPECT_FALSE (hookRan);
    EXPECT_TRUE (store().getBoolSettingFor (VALUE_POPUPS_OFF));
}

TEST_F (SettingsPageFixture, FirstStartCreatesAndStoresTheDefaultRecordingFolder)
{
    KXSettingsComponent page (true, false);
    // Building the page is all the user has done at this point; the folder and the stored path
    // must exist without any click.
    const auto folder = KXLocationSelectorComponent::getDefaultRecordingFolder();

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (home.getFolder()));
    EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), folder.getFullPathName());
    EXPECT_TRUE (store().getStringSettingFor (REC_FOLDER_DIR).endsWith ("_Riff ideas"));

    auto* row = dynamic_cast<KXLocationSelectorComponent*> (page.getRecordingSection()->findRow ("Save to:"));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->pathLabel.getText(), folder.getFullPathName());
}

// A chosen folder is shown in capitals, but stored exactly as chosen: on Linux another case names
// another folder.
TEST_F (SettingsPageFixture, ChosenFolderIsShownInCapitalsAndStoredExactlyAsChosen)
{
    // Mixed case in both folder names makes the capitals on the label differ from the stored path,
    // so mixing up the two would fail the checks.
    const auto chosen = home.getFolder().getChildFile ("My Takes").getChildFile ("Riffs-b");
    ASSERT_TRUE (chosen.createDirectory());

    KXSettingsComponent page (true, false);
    auto* row = dynamic_cast<KXLocationSelectorComponent*> (page.getRecordingSection()->findRow ("Save to:"));
    // Hands the result straight to the row, as no file chooser can be operated here.
    row->folderChosen (chosen);

    EXPECT_EQ (row->pathLabel.getText(), chosen.getFullPathName().toUpperCase());
    EXPECT_TRUE (row->pathLabel.getText().endsWith ("/MY TAKES/RIFFS-B"));
    EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), chosen.getFullPathName());
    // The picker must start in the real folder; a path taken from the capitals on the label would
    // name another one where case matters.
    EXPECT_EQ (row->getStartFolder(), chosen);

    row->folderChosen (juce::File()); // cancelled
    EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), chosen.getFullPathName());
    EXPECT_EQ (row->pathLabel.getText(), chosen.getFullPathName().toUpperCase());

    // A new page shows what is stored, as stored.
    KXSettingsComponent again (true, false);
    auto* second = dynamic_cast<KXLocationSelectorComponent*> (again.getRecordingSection()->findRow ("Save to:"));
    EXPECT_EQ (second->pathLabel.getText(), chosen.getFullPathName());
}

TEST_F (SettingsPageFixture, FolderPathStartsUnderTheOggTickAndInfoLabelFollowsTheIcon)
{
    KXSettingsComponent page (true, true);
    page.addShowValuePopupsSettingsOption();
    // The rows have no positions to compare until the page has been given bounds.
    page.setBoundsFloat (0.0f, 0.0f, 800.0f, 600.0f);

    auto& format = toggleRow (page.getRecordingSection(), "Format:");
    auto* folder = dynamic_cast<KXLocationSelectorComponent*> (page.getRecordingSection()->findRow ("Save to:"));
    // Both x values are relative to their own row, so equal values line up on screen as long as
    // the rows start at the same x.
    EXPECT_EQ (folder->pathLabel.getX(), format.secondButton.getX());
    EXPECT_GT (folder->pickerButton.getWidth(), 0);

    auto* formatRow = dynamic_cast<KXFormatToggleSettingsComponent*> (&format);
    ASSERT_NE (formatRow, nullptr);
    // The label is a child of the page and not of its row, because a component clips its children
    // and the row would cut the text off.
    EXPECT_EQ (formatRow->infoLabel.getParentComponent(), &page);
    EXPECT_FALSE (formatRow->infoLabel.isVisible());
    // The handlers are called directly, so the test does not depend on where the mouse is.
    formatRow->infoIcon.onMouseEnter();
    EXPECT_TRUE (formatRow->infoLabel.isVisible());
    formatRow->infoIcon.onMouseExit();
    EXPECT_FALSE (formatRow->infoLabel.isVisible());

    // Sections stack from the top; the section panels are dark on the page's grey.
    float lastBottom = 0.0f;

    for (auto* s : page.sections)
    {
        // Bounds are rounded to whole pixels, so a section may seem to start up to one pixel above
        // the end of the one before.
        EXPECT_GE ((float) s->getY() + 1.0f, lastBottom);
        lastBottom = (float) s->getBottom();
    }
}

TEST_F (SettingsPageFixture, PreferencesWindowTitlesThePage)
{
    // Both windows have the quality row, so the differences below come from the first flag alone.
    KXPreferencesWindow plugin (false, true), standalone (true, true);
    ASSERT_NE (plugin.preferences, nullptr);
    EXPECT_EQ (plugin.preferences->title.getText(), "Audio Settings");
    EXPECT_FLOAT_EQ (plugin.quitButtonOffset, 7.0f);
    EXPECT_FLOAT_EQ (plugin.contentHeightRatio, 0.2f);
    EXPECT_FLOAT_EQ (standalone.quitButtonOffset, 5.0f);
    EXPECT_FLOAT_EQ (standalone.contentHeightRatio, 0.33f);
}

// A store that cannot save used to leave the user with a placeholder for a path and no word.
TEST_F (SettingsPageFixture, AStoreThatCannotSaveShowsRealValuesAndSaysWhereItCannotWrite)
{
    const auto file = SettingsManager::getDefaultSettingsFile();
    // The folder has to exist before the file can be written into it.
    file.getParentDirectory().createDirectory();
    // This must come before the page is built: the store reads its file when it is first used, and
    // text that is not XML leaves it unable to save.
    file.replaceWithText ("not xml at all");

    KXSettingsComponent page (true, false);
    page.setBoundsFloat (0.0f, 0.0f, 600.0f, 500.0f);
    auto* row = dynamic_cast<KXLocationSelectorComponent*> (page.getRecordingSection()->findRow ("Save to:"));
    ASSERT_NE (row, nullptr);

    // The default folder is shown even though it could not be stored, so the user sees where takes
    // will go.
    EXPECT_EQ (row->pathLabel.getText(), KXLocationSelectorComponent::getDefaultRecordingFolder().getFullPathName());
    EXPECT_TRUE (page.saveProblemLabel.isVisible());
    EXPECT_TRUE (page.saveProblemLabel.getText().contains (file.getFullPathName())) << page.saveProblemLabel.getText();
    EXPECT_GT (page.saveProblemLabel.getHeight(), 0);
    EXPECT_GE (page.saveProblemLabel.getY() + 1, page.getRecordingSection()->getBottom()); // below it, to a pixel's rounding

    // A healthy store says nothing.
    SettingsManager::deleteInstance();
    // The old instance is dropped before this, because only a new one reads the file again.
    file.replaceWithText ({});
    KXSettingsComponent healthy (true, false);
    EXPECT_FALSE (healthy.saveProblemLabel.isVisible());
}
