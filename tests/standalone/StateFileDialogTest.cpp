// Options > Save and Load as a user meets them: the dialog opens with the last state file
// highlighted, the user types another name and clicks the button; the typed file is the one
// written or read. Needs an X display (the dialog is a window of its own).

#include <gtest/gtest.h>

#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"
#include "StandaloneTestSupport.h"
#include "XKeyboard.h"

#include <X11/keysym.h>

namespace
{
template <typename Wanted>
Wanted* findIn (juce::Component& parent, std::function<bool (Wanted&)> matches = nullptr)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Wanted*> (child); found != nullptr && (matches == nullptr || matches (*found)))
            return found;
        if (auto* deeper = findIn<Wanted> (*child, matches))
            return deeper;
    }
    return nullptr;
}

class StateFileDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "The dialog tests need an X display (run them under xvfb-run).";

        folder = juce::File::createTempFile ("state-dialog");
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "StateFileDialogTest";
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (options);

        lastFile = folder.getChildFile ("last.state");
        typedFile = folder.getChildFile ("typed.state");
        lastFile.replaceWithText ("last");
        typedFile.replaceWithText ("typed");
        settings->setValue ("lastStateFile", lastFile.getFullPathName());
        holder = std::make_unique<juce::KorvaneStandalonePluginHolder> (settings.get(), false);
    }

    void TearDown() override
    {
        holder = nullptr;
        settings = nullptr;
        folder.deleteRecursively();
    }

    StandaloneTestSupport::StereoTestProcessor& processor()
    {
        return dynamic_cast<StandaloneTestSupport::StereoTestProcessor&> (*holder->processor);
    }

    /** Pumps messages until done() or ten seconds have passed. */
    static bool waitFor (const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return done();
    }

    /** The dialog once it shows the folder with the last file highlighted, as a user first sees it. */
    juce::FileChooserDialogBox* waitForDialog()
    {
        juce::FileChooserDialogBox* dialog = nullptr;
        waitFor ([&] {
            dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            auto* browser = dialog != nullptr ? findIn<juce::FileBrowserComponent> (*dialog) : nullptr;
            return browser != nullptr && browser->getHighlightedFile() == lastFile;
        });
        return dialog;
    }

    /** Types into the dialog's name box, then clicks the button that confirms. */
    void typeAndConfirm (juce::FileChooserDialogBox& dialog, const juce::String& name, const juce::String& buttonText)
    {
        auto* browser = findIn<juce::FileBrowserComponent> (dialog);
        ASSERT_NE (browser, nullptr);
        auto* nameBox = findIn<juce::TextEditor> (*browser, [browser] (juce::TextEditor& e) { return e.getParentComponent() == browser; });
        ASSERT_NE (nameBox, nullptr);
        ASSERT_EQ (nameBox->getText(), lastFile.getFileName());

        nameBox->selectAll();
        for (auto c : name)
            nameBox->keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the box tells its listeners from the message loop
        ASSERT_EQ (nameBox->getText(), name);

        // The click on the button takes the focus from the box first.
        if (nameBox->onFocusLost != nullptr)
            nameBox->onFocusLost();

        auto* button = findIn<juce::TextButton> (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == buttonText; });
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (button->isEnabled());
        button->triggerClick();
    }

    juce::File folder;
    juce::File lastFile, typedFile;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::KorvaneStandalonePluginHolder> holder;
};
} // namespace

TEST_F (StateFileDialog, LoadReadsTheFileWhoseNameWasTypedNotTheHighlightedOne)
{
    processor().stateText = "current";
    holder->askUserToLoadState();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr) << "no dialog with the last state file highlighted";

    typeAndConfirm (*dialog, typedFile.getFileName(), "Open");
    waitFor ([this] { return processor().stateText != "current"; });

    EXPECT_EQ (processor().stateText, "typed");
    EXPECT_EQ (settings->getValue ("lastStateFile"), typedFile.getFullPathName());
    EXPECT_FALSE (dialog->isVisible());
}

TEST_F (StateFileDialog, SaveWritesTheFileWhoseNameWasTyped)
{
    processor().stateText = "current";
    const auto newFile = folder.getChildFile ("new.state");
    holder->askUserToSaveState();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr) << "no dialog with the last state file highlighted";

    typeAndConfirm (*dialog, newFile.getFileName(), "Save");
    waitFor ([&] { return newFile.existsAsFile(); });

    EXPECT_EQ (newFile.loadFileAsString(), "current");
    EXPECT_EQ (lastFile.loadFileAsString(), "last");
    EXPECT_EQ (settings->getValue ("lastStateFile"), newFile.getFullPathName());
}

TEST_F (StateFileDialog, EscapeCancelsWhereverTheFocusIsInTheDialog)
{
    for (const auto* focus : { "name box", "file list", "dialog" })
    {
        holder->askUserToSaveState();
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr) << focus;
        auto* browser = findIn<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);

        // The dialog has the keyboard, as it has in front of a user; without it the toolkit
        // drops its own focus when the server says the window has none.
        XKeyboard::focus (dialog->getPeer()->getNativeHandle());
        waitFor ([&] { return dialog->isActiveWindow(); });

        juce::Component* target = dialog;
        if (juce::String (focus) == "name box")
            target = findIn<juce::TextEditor> (*browser, [browser] (juce::TextEditor& e) { return e.getParentComponent() == browser; });
        else if (juce::String (focus) == "file list")
            target = findIn<juce::ListBox> (*browser);
        ASSERT_NE (target, nullptr) << focus;
        target->grabKeyboardFocus();
        waitFor ([&] { return target->hasKeyboardFocus (true); });

        // As the keyboard sends it, to the dialog's own window.
        XKeyboard::tap (dialog->getPeer()->getNativeHandle(), XK_Escape);
        EXPECT_TRUE (waitFor ([&] { return ! dialog->isVisible(); })) << "Escape with the focus on the " << focus;

        if (dialog->isCurrentlyModal (false))
            dialog->exitModalState (0);
        waitFor ([&] { return ! dialog->isVisible(); });
        EXPECT_EQ (settings->getValue ("lastStateFile"), lastFile.getFullPathName()) << "nothing was saved";
    }
}
