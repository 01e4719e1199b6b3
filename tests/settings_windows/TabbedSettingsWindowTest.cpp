/*
 * Tests the tabbed settings window inside a plain component that stands for the editor. Clicks on
 * the two radio tabs swap the input/output page and the settings page, the mute toggle is tied to
 * a value owned by the caller, and a press on the margin closes the window. The last test follows
 * a save failure from the settings store into the page's text and on to the height the window asks
 * for. Clicks arrive as messages, so the tests pump the message loop before they look at the
 * result.
 */
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/settings_windows/KXTabbedSettingsWindow.h"
#include "settings/SettingsTestSupport.h"
#include "widget_kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

struct TabbedWindowTest : ::testing::Test
{
    RedirectedHome home;
    juce::AudioDeviceManager devices; // outlives the window's device selector
    juce::Component editor;
    std::unique_ptr<KXTabbedSettingsWindow> window;

    void SetUp() override
    {
        SettingsManager::deleteInstance();
        editor.setSize (1215, 866);
        window = std::make_unique<KXTabbedSettingsWindow> (true, true);
        editor.addAndMakeVisible (*window);
        // Set before the bounds, so that the first layout already works with this inset.
        window->quitButtonInset = { 20.0f, 20.0f };
        window->setBoundsFloat (150.0f, 100.0f, 911.0f, 656.0f);
    }

    void TearDown() override
    {
        // The window goes before the store, since its settings page works on the store.
        window.reset();
        SettingsManager::deleteInstance();
    }
};
} // namespace

TEST_F (TabbedWindowTest, OpensOnInputOutputAndSwitchesByRadioTabs)
{
    auto& tabs = window->tabs;
    EXPECT_TRUE (tabs.inOutTab.getToggleState());
    EXPECT_TRUE (tabs.inOutPage.isVisible());
    EXPECT_FALSE (window->settingsPage.isVisible());
    EXPECT_EQ (tabs.inOutTab.getName(), "Input / Output");

    auto shot = widget_test::snapshotOf (tabs);
    const auto inOutCentre = tabs.inOutTab.getBounds().getCentre();
    const auto settingsCorner = tabs.settingsTab.getBounds().getTopLeft() + juce::Point<int> (3, 3);
    // Sampled a third of the tab's width left of its centre, to keep clear of the middle of the
    // caption; the other tab is sampled just inside its corner.
    EXPECT_EQ (shot.getPixelAt (inOutCentre.x - tabs.inOutTab.getWidth() / 3, inOutCentre.y), juce::Colour (52, 52, 52));
    EXPECT_EQ (shot.getPixelAt (settingsCorner.x, settingsCorner.y), juce::Colours::black);

    for (int i = 0; i < 2; ++i) // a second click on the chosen tab changes nothing
    {
        tabs.settingsTab.triggerClick();
        pump();
        EXPECT_TRUE (tabs.settingsTab.getToggleState());
        EXPECT_FALSE (tabs.inOutTab.getToggleState());
        EXPECT_TRUE (window->settingsPage.isVisible());
        EXPECT_FALSE (tabs.inOutPage.isVisible());
    }

    tabs.inOutTab.triggerClick();
    pump();
    EXPECT_TRUE (tabs.inOutPage.isVisible());
    EXPECT_FALSE (window->settingsPage.isVisible());
}

TEST_F (TabbedWindowTest, MuteToggleFollowsTheApplicationsValue)
{
    juce::Value muted (true);
    auto& page = *window->inOutPage;
    page.setup (devices, 2, 2, muted);
    auto* first = page.deviceSelector.get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getParentComponent(), &page);
    EXPECT_TRUE (page.muteToggle.getToggleState());

    page.muteToggle.triggerClick();
    pump();
    EXPECT_FALSE ((bool) muted.getValue());
    EXPECT_FALSE (page.muteToggle.getToggleState());

    muted = true;
    // There is no pump here: the toggle's state comes from the shared value itself and is right
    // before any change message is delivered.
    EXPECT_TRUE (page.muteToggle.getToggleState());

    page.setup (devices, 2, 2, muted); // a second set-up replaces the selector
    EXPECT_NE (page.deviceSelector.get(), nullptr);
    // A selector left behind by the first set-up would make this four.
    EXPECT_EQ (page.getNumChildComponents(), 3);
}

TEST_F (TabbedWindowTest, APressOnTheMarginClosesTheWindow)
{
    bool closed = false;
    window->onWindowClose = [&closed] { closed = true; };
    // Two pixels in from the left and bottom edges, which lies in the margin around the tabs.
    window->mouseDown (widget_test::mouseEventOn (*window, { 2.0f, (float) window->getHeight() - 2.0f }));
    pump();
    EXPECT_TRUE (closed);
    EXPECT_FALSE (window->isVisible());
}

// Why settings are not saved can take many lines (two files, long paths): the Settings tab shows
// every one of them, the window growing for them rather than cutting them off.
TEST_F (TabbedWindowTest, AReasonSettingsAreNotSavedIsShownWholeOnTheSettingsTab)
{
    const auto settingsFile = SettingsManager::getDefaultSettingsFile();
    SettingsManager::deleteInstance();
    ASSERT_TRUE (settingsFile.deleteFile());
    // A directory under the file's name cannot be read as settings, which gives the store its
    // first reason not to save.
    ASSERT_TRUE (settingsFile.createDirectory().wasOk()); // a folder where the file should be

    // The repeated text ends in a slash, so this is five nested folders and 5 * 26 = 130
    // characters before the file name. The path is only reported and need not exist.
    const auto deep = home.getFolder().getChildFile (juce::String::repeatedString ("a rather long folder name/", 5) + "Tonewick - Gemel.settings");
    SettingsManager::getInstance()->reportUnwritableFile (deep, "the folder " + deep.getParentDirectory().getFullPathName() + " cannot be written");

    auto& page = window->settingsPage;
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);
    window->tabs.settingsTab.setToggleState (true, juce::dontSendNotification);
    // The tab was chosen without a notification, so no handler has swapped the pages and this call
    // has to do it.
    window->tabs.showChosenPage();

    const float w = 911.0f;
    // The height is asked for only after the rows and the reasons are in place, as it depends on
    // both and on the width.
    window->setBoundsFloat (150.0f, 20.0f, w, window->heightOverWidthFor (w) * w);

    const auto& text = page.saveProblemLabel;
    ASSERT_TRUE (text.isVisible());
    EXPECT_TRUE (text.getText().contains (settingsFile.getFullPathName() + " could not be read (it is a folder, not a file)")) << text.getText();
    EXPECT_TRUE (text.getText().contains (deep.getFullPathName())) << text.getText();

    // Every line lies in the text's box, below the sections and inside the page.
    EXPECT_GE ((float) text.getHeight() + 1.0f, text.heightFor (text.localFloatBounds.getWidth()));
    EXPECT_GE (text.getY() + 1, page.getRecordingSection()->getBottom());
    EXPECT_LE (text.getBottom(), page.getHeight());
    EXPECT_LE (page.getBottom(), window->tabs.getHeight());

    // A healthy store keeps the window's usual shape.
    SettingsManager::deleteInstance();
    // It is a folder by now, so it is removed as one before the new store looks for its file.
    ASSERT_TRUE (settingsFile.deleteRecursively());
    KXTabbedSettingsWindow healthy (true, true);
    // The same rows as above, so that the missing save problem is what brings the usual shape
    // back.
    healthy.settingsPage.addShowValuePopupsSettingsOption();
    healthy.settingsPage.setIsStereoAvailable (true);
    healthy.quitButtonInset = { 20.0f, 20.0f };
    EXPECT_FLOAT_EQ (healthy.heightOverWidthFor (w), KXTabbedSettingsWindow::usualHeightOverWidth);
}
