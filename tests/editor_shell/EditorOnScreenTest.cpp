#include "EditorTestSupport.h"
#include "settings/SettingsTestSupport.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

using EditorTest::Editor;
using EditorTest::WavFolder;

namespace
{
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

/** The family editor in a window of its own, as a host shows it: everything in it is showing. */
struct EditorOnScreenTest : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";

        // Xvfb runs no window manager: let X errors about its missing atoms pass.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        editor = std::make_unique<Editor> (processor);
        editor->stopTimer(); // the tests run its ticks themselves
        editor->addToDesktop (0);
        editor->setVisible (true);
        EditorTest::pumpMessages (50);
        ASSERT_TRUE (editor->irComboBox.isShowing());
    }

    void TearDown() override
    {
        editor.reset();
        EditorTest::pumpMessages (50);
    }

    /** What the impulse-response list offers: the file items of its folder sub-menu. */
    juce::String listedFiles() const
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (*editor->irComboBox.getRootMenu(), true); it.next();)
            if (it.getItem().itemID >= CabinetChoice::firstFileItem)
                texts.add (it.getItem().text);
        return texts.joinIntoString (",");
    }

    /** A state or preset restore that brings another impulse response, as the host's call arrives. */
    void restoreStateWith (const juce::File& impulseResponse)
    {
        processor.setCustomIRPath (impulseResponse.getFullPathName());
        processor.cabIrValue = CabinetChoice::customIr;
        processor.onSetStateUpdate();
    }

    juce::String currentFile() const { return juce::String (processor.getCustomIRPath()); }

    void openList()
    {
        editor->irComboBox.showPopup();
        EditorTest::pumpMessages (50);
        ASSERT_TRUE (editor->isComboPopupShowing());
    }

    void closeList()
    {
        editor->irComboBox.hidePopup();
        EditorTest::pumpMessages (50);
        ASSERT_FALSE (editor->isComboPopupShowing());
    }

    EditorTest::Processor processor;
    std::unique_ptr<Editor> editor;
    WavFolder first { "a1.wav", "a2.wav" }, second { "b1.wav", "b2.wav", "b3.wav" };
};
} // namespace

TEST_F (EditorOnScreenTest, StateRestoreRefillsTheImpulseResponseList)
{
    editor->onFileChosen (first.folder.getChildFile ("a2.wav"));
    EXPECT_EQ (listedFiles(), "a1.wav,a2.wav*");

    restoreStateWith (second.folder.getChildFile ("b1.wav"));
    EXPECT_EQ (listedFiles(), "b1.wav*,b2.wav,b3.wav");
    EXPECT_EQ (editor->irComboBox.getSelectedId(), CabinetChoice::firstFileItem);

    // The user picks the second file the list shows: that file is loaded.
    editor->irComboBox.setSelectedId (CabinetChoice::firstFileItem + 1, juce::sendNotificationSync);
    EXPECT_EQ (currentFile(), second.folder.getChildFile ("b2.wav").getFullPathName());
}

TEST_F (EditorOnScreenTest, ListWaitsForItsOpenPopupAndLoadsTheFileItShowed)
{
    editor->onFileChosen (first.folder.getChildFile ("a1.wav"));
    const juce::String firstFolder { "a1.wav*,a2.wav" };

    // Not refilled under the user's pointer while it is open...
    openList();
    restoreStateWith (second.folder.getChildFile ("b1.wav"));
    EXPECT_EQ (listedFiles(), firstFolder);
    editor->timerCallback();
    EXPECT_EQ (listedFiles(), firstFolder);

    // ...and a choice from that menu loads the file it named, not the new folder's file at that row.
    closeList();
    editor->irComboBox.setSelectedId (CabinetChoice::firstFileItem + 1, juce::sendNotificationSync);
    EXPECT_EQ (currentFile(), first.folder.getChildFile ("a2.wav").getFullPathName());

    // Once closed, the next tick refills it.
    openList();
    restoreStateWith (second.folder.getChildFile ("b3.wav"));
    closeList();
    editor->timerCallback();
    EXPECT_EQ (listedFiles(), "b1.wav,b2.wav,b3.wav*");
    EXPECT_EQ (editor->irComboBox.getSelectedId(), CabinetChoice::firstFileItem + 2);
}
