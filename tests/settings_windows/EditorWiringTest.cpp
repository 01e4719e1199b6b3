/*
 * Checks that the editor connects its menu, windows, settings page and gate meter to the processor
 * and the settings. Each test gets a fresh processor and editor in a redirected home. Clicks go
 * through the real buttons, after which the message loop is run so that their effects arrive.
 * Programs the editor would start are caught in a list of arguments instead.
 */
#include "KX_core/settings/SettingsManager.h"
#include "editor_shell/EditorTestSupport.h"
#include "settings/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct EditorWiringTest : ::testing::Test
{
    // The first member, so it is destroyed last, after TearDown has deleted the settings manager.
    RedirectedHome home;
    std::unique_ptr<EditorTest::Processor> processor;
    std::unique_ptr<EditorTest::Editor> editor;
    juce::StringArray launched;

    void SetUp() override
    {
        // Drops an instance left by an earlier test, so the editor starts with settings read in
        // the redirected home.
        SettingsManager::deleteInstance();
        processor = std::make_unique<EditorTest::Processor>();
        editor = std::make_unique<EditorTest::Editor> (*processor);
        editor->launcher.starter = [this] (const juce::StringArray& args) { launched = args; return true; };
    }

    void TearDown() override
    {
        // The editor was built on a reference to the processor, so it has to go first.
        editor.reset();
        processor.reset();
        SettingsManager::deleteInstance();
    }

    // The cast result is used unchecked: the editor must already have a burger menu of this type.
    KXBurgerDropDownMenu& menu() { return *dynamic_cast<KXBurgerDropDownMenu*> (editor->burgerMenu.get()); }

    void clickMenuItem (KXMenuTextButton& item)
    {
        editor->showBurgerDropDownMenu();
        ASSERT_TRUE (editor->burgerMenu->isVisible());
        item.triggerClick();
        // The click is only queued until the loop runs, so the menu is still open before this
        // line.
        EditorTest::pumpMessages();
        EXPECT_FALSE (editor->burgerMenu->isVisible()); // every action first hides the menu
    }
};
} // namespace

TEST_F (EditorWiringTest, MenuHoldsTheGateItemAndIsSizedByItsItems)
{
    EXPECT_EQ (menu().getButtons().size(), 5u);
    EXPECT_EQ (editor->getBurgerMenuItemCount(), 5);
    EXPECT_EQ (menu().getParentComponent(), editor.get());
}

TEST_F (EditorWiringTest, AboutAndGateOpenWithTheirModeBitsAndTheVeil)
{
    clickMenuItem (menu().aboutButton);
    EXPECT_TRUE (editor->aboutWindow->isVisible());
    EXPECT_TRUE (editor->getGuiMode() & KorvaneEditorBase::about);
    EXPECT_TRUE (editor->veil.isVisible());
    EXPECT_GT (editor->aboutWindow->getWidth(), 0);
    EXPECT_EQ (dynamic_cast<KXAboutWindow*> (editor->aboutWindow.get())->productLabel.getText(), "Tonewick - Gemel");

    // Clicking the veil closes the window and clears its bit, leaving a mode of 0 with nothing
    // open.
    editor->onVeilClicked();
    EXPECT_FALSE (editor->aboutWindow->isVisible());
    EXPECT_EQ (editor->getGuiMode(), 0);

    clickMenuItem (menu().gateButton);
    EXPECT_TRUE (editor->gateSettingsWindow->isVisible());
    EXPECT_TRUE (editor->getGuiMode() & KorvaneEditorBase::gateSettings);
}

TEST_F (EditorWiringTest, LinksOutGoThroughTheEditorsLauncher)
{
    clickMenuItem (menu().productsButton);
    ASSERT_EQ (launched.size(), 2);
    EXPECT_TRUE (launched[1].startsWith ("https://www.example.com/")) << launched[1];
    EXPECT_TRUE (launched[1].contains ("utm_campaign=seeOurProducts"));

    launched.clear();
    // Called on the window itself: its link must end up in the editor's launcher too, not in one
    // of its own.
    dynamic_cast<KXAboutWindow*> (editor->aboutWindow.get())->gotoSite();
    ASSERT_EQ (launched.size(), 2);
    EXPECT_TRUE (launched[1].contains ("utm_campaign=about"));
}

TEST_F (EditorWiringTest, TheManualOpensFromTheMenuAndWhatCannotBeOpenedIsNamed)
{
    // Checked before the next lines replace it, since afterwards the editor's own handler is gone.
    EXPECT_TRUE (editor->launcher.onFailure != nullptr) << "failures are shown to the user";
    juce::StringArray reported;
    editor->launcher.onFailure = [&reported] (const juce::String& target) { reported.add (target); };

    // The manual ships beside the program (and in the bundle's resources).
    const auto manual = KorvaneEditorBase::getManualFile();
    EXPECT_EQ (manual.getFileName(), "Tonewick - Gemel - User Manual.html");
    EXPECT_EQ (manual.getParentDirectory(), juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory());

    const auto shipped = manual.existsAsFile();
    clickMenuItem (menu().manualButton);
    if (! shipped)
    {
        EXPECT_TRUE (launched.isEmpty());
        EXPECT_EQ (reported, juce::StringArray (manual.getFullPathName()));
        ASSERT_TRUE (manual.replaceWithText ("<html></html>"));
        reported.clear();
        clickMenuItem (menu().manualButton);
        manual.deleteFile();
    }
    const juce::StringArray expected { "xdg-open", manual.getFullPathName() };
    EXPECT_EQ (launched, expected);
    EXPECT_TRUE (reported.isEmpty());

    // A recordings folder that is gone is named too.
    launched.clear();
    const auto gone = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-recordings-folder");
    // Names a folder that doesn't exist, so opening it must report the path and start nothing.
    SettingsManager::getInstance()->setStringSetting (REC_FOLDER_DIR, gone.getFullPathName());
    editor->openRecordingFolder();
    EXPECT_TRUE (launched.isEmpty());
    EXPECT_EQ (reported, juce::StringArray (gone.getFullPathName()));
}

TEST_F (EditorWiringTest, SettingsPageActsOnTheProcessorAtOnce)
{
    clickMenuItem (menu().settingsButton);
    ASSERT_TRUE (editor->preferencesWindow->isVisible());
    EXPECT_TRUE (editor->getGuiMode() & KorvaneEditorBase::preferences);

    auto* page = editor->getCurrentSettingsPage();
    ASSERT_NE (page, nullptr);
    page->setIsStereoAvailable (true); // as the refresh on opening does with a stereo input
    page->refreshMonoStereoButtons (true);
    auto* input = dynamic_cast<KXToggleSettingComponent*> (page->getAudioSection()->findRow ("Input mode:"));
    ASSERT_NE (input, nullptr);

    input->secondButton.triggerClick();
    EditorTest::pumpMessages();
    // The fallback is the opposite of the expected value, so a property that was never written
    // fails the check here and below.
    EXPECT_FALSE ((bool) processor->guiState.getProperty (KorvaneProcessorBase::monoInputModeId, true));

    input->firstButton.triggerClick();
    EditorTest::pumpMessages();
    EXPECT_TRUE ((bool) processor->guiState.getProperty (KorvaneProcessorBase::monoInputModeId, false));

    // This row is tested only if the page has it; the other rows are required.
    if (auto* quality = dynamic_cast<KXToggleSettingComponent*> (page->getAudioSection()->findRow ("DSP quality:")))
    {
        quality->firstButton.triggerClick();
        EditorTest::pumpMessages();
        EXPECT_EQ (processor->parameters.getParameter ("DSP-Quality")->getValue(), 1.0f);
    }

    auto* values = dynamic_cast<KXToggleSettingComponent*> (page->getSettingsSection()->findRow ("Show values:"));
    ASSERT_NE (values, nullptr);
    values->secondButton.triggerClick();
    EditorTest::pumpMessages();
    EXPECT_FALSE (PopupLabelSlider::shouldDisplayPopupLabels);
    // The setting is stored the other way round: hiding the values writes true to
    // VALUE_POPUPS_OFF.
    EXPECT_TRUE (SettingsManager::getInstance()->getBoolSettingFor (VALUE_POPUPS_OFF));
    // Besides testing the way back, this leaves the static flag on for the tests that follow.
    values->firstButton.triggerClick();
    EditorTest::pumpMessages();
    EXPECT_TRUE (PopupLabelSlider::shouldDisplayPopupLabels);
}

TEST_F (EditorWiringTest, PostGatePeaksFeedTheGateMeter)
{
    auto* gate = editor->getGateSettingsComponent();
    ASSERT_NE (gate, nullptr);
    // The gate is switched on first, as a gate that is off shows no clip mark.
    processor->parameters.getParameter ("Gate-Enable")->setValueNotifyingHost (1.0f);
    gate->applyEnableState();

    editor->onPostGatePeak (0.5f, true);
    EXPECT_FLOAT_EQ (gate->meter.level, 0.5f);
    EXPECT_TRUE (gate->meter.clipMark);

    editor->onPostGatePeak (0.1f, false);
    // A lower peak doesn't pull the level down at once: it falls to 0.95 of 0.5, not to 0.1.
    EXPECT_FLOAT_EQ (gate->meter.level, 0.475f);
    EXPECT_TRUE (gate->meter.clipMark); // held for two seconds

    // Moves the time of the clip 2.5 seconds back, past the two-second hold, instead of waiting.
    // The mark goes with the next peak.
    gate->meter.clipTimeMs -= 2500;
    editor->onPostGatePeak (0.1f, false);
    EXPECT_FALSE (gate->meter.clipMark);
}
