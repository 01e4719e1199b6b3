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
        window->quitButtonInset = { 20.0f, 20.0f };
        window->setBoundsFloat (150.0f, 100.0f, 911.0f, 656.0f);
    }

    void TearDown() override
    {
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
    EXPECT_TRUE (page.muteToggle.getToggleState());

    page.setup (devices, 2, 2, muted); // a second set-up replaces the selector
    EXPECT_NE (page.deviceSelector.get(), nullptr);
    EXPECT_EQ (page.getNumChildComponents(), 3);
}

TEST_F (TabbedWindowTest, APressOnTheMarginClosesTheWindow)
{
    bool closed = false;
    window->onWindowClose = [&closed] { closed = true; };
    window->mouseDown (widget_test::mouseEventOn (*window, { 2.0f, (float) window->getHeight() - 2.0f }));
    pump();
    EXPECT_TRUE (closed);
    EXPECT_FALSE (window->isVisible());
}
