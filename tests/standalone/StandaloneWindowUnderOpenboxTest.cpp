// The standalone window under openbox, on an X server of the test's own, driven through the X
// server's test extension as a hand drives it, so the window manager sees the clicks and answers
// what the window writes as it does on a desktop. Skipped without openbox.

#include <gtest/gtest.h>

#include "KX_core/standalone/KorvaneStandaloneFilterWindow.h"
#include "KX_core/standalone/X11WindowFrame.h"
#include "OpenboxDesktop.h"
#include "common/PrivateXServer.h"

#include <cstdlib>

namespace
{
using juce::KorvaneStandaloneFilterWindow;

void runFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool aPopUpIsOpen()
{
    return juce::Component::getNumCurrentlyModalComponents() > 0;
}
} // namespace

// A menu opened on a click must stay open, however long the mouse rested before. The toolkit
// closes the open menu at each configure notice of the window (a drag of the title bar, for it),
// and openbox sends one that says the window has not moved on a click after the mouse rested
// for a few seconds, and when the window's size hints are written. So such a notice leaves the
// menu open, and the window writes its hints only when they change: never while nothing
// happens, and not when a click opens a menu.
TEST (StandaloneWindowUnderOpenbox, MenusOpenOnAClickAfterTheMouseRestedAndTheSizeHintsAreWrittenOnlyOnChange)
{
    // Before the toolkit opens its connection, which then goes to this server.
    const auto& displayName = PrivateXServer::forThisProcess();
    ASSERT_FALSE (displayName.empty()) << "Xvfb did not start";

    OpenboxProcess openbox;
    if (! openbox.isRunning())
        GTEST_SKIP() << "openbox is not installed (Debian package openbox)";

    const auto folder = juce::File::createTempFile ("standalone-openbox");
    folder.createDirectory();
    juce::PropertiesFile::Options options;
    options.applicationName = "StandaloneOpenboxTest";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    juce::PropertiesFile settings (options);

    KorvaneStandaloneFilterWindow window ("Test", juce::Colours::black, &settings, false, {}, nullptr, {}, false, true);
    auto* handle = window.getPeer()->getNativeHandle();
    window.showInPlace();

    for (int waited = 0; waited < 5000 && ! kx::x11::isManagedByWindowManager (handle); waited += 20)
        runFor (20);
    ASSERT_TRUE (kx::x11::isManagedByWindowManager (handle));
    runFor (1500); // the window has its place, its frame and its size limits
    ASSERT_TRUE (window.isUsingOptionsMenuBar());

    // A box of the editor's, whose list opens in a pop-up window of its own, as the editor's are.
    juce::ComboBox box;
    box.addItemList ({ "One", "Two", "Three" }, 1);
    box.setSelectedId (1);
    auto* editor = window.getMainContent()->getEditor();
    editor->addAndMakeVisible (box);
    box.setBounds (20, 20, 160, 28);
    runFor (300);

    PropertyChangeCounter hints (handle, "WM_NORMAL_HINTS");
    const auto centreOf = [] (juce::Component& c) { return c.getScreenBounds().getCentre(); };
    const auto optionsItem = [&window] {
        const auto bar = window.getMenuBarComponent()->getScreenBounds();
        return juce::Point<int> (bar.getX() + 20, bar.getCentreY());
    };

    HandInput::moveTo (centreOf (*editor).x, centreOf (*editor).y);
    runFor (2500);
    EXPECT_EQ (hints.takeCount(), 0) << "the size hints were written while nothing changed";

    struct Case { const char* what; std::function<juce::Point<int>()> where; };
    const Case cases[] = {
        { "the Options menu", optionsItem },
        { "a box's list in the editor", [&] { return centreOf (box); } },
    };

    for (const auto& c : cases)
    {
        for (const int restMs : { 400, 4000 })
        {
            const auto at = c.where();
            HandInput::moveTo (at.x, at.y);
            runFor (restMs);
            hints.takeCount();

            HandInput::click();
            bool opened = false;
            for (int waited = 0; waited < 3000 && ! opened; waited += 20)
            {
                runFor (20);
                opened = aPopUpIsOpen();
            }
            runFor (800);

            EXPECT_TRUE (opened && aPopUpIsOpen()) << c.what << " did not stay open after a rest of " << restMs << " ms";
            EXPECT_EQ (hints.takeCount(), 0) << c.what << ": the size hints were written on the click";

            juce::PopupMenu::dismissAllActiveMenus();
            runFor (400);
            ASSERT_FALSE (aPopUpIsOpen());
        }
    }

    // A change is still written: a change of the limits (the band above the editor grows them).
    hints.takeCount();
    window.getPluginHolder()->getMuteInputValue() = ! (bool) window.getPluginHolder()->getMuteInputValue().getValue();
    runFor (800);
    EXPECT_GT (hints.takeCount(), 0) << "a change of the size limits was not written";

    editor->removeChildComponent (&box);
    folder.deleteRecursively();
}
