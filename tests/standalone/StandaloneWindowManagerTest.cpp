// The standalone window under a window manager of the test's own, which the test makes as late as
// a loaded machine makes a real one. The window manager's part belongs to one client of a
// display, so these tests run on an X server of their own, not on the suite's.

#include <gtest/gtest.h>

#include "KX_core/standalone/KorvaneStandaloneFilterWindow.h"
#include "KX_core/standalone/X11WindowFrame.h"
#include "LateWindowManager.h"
#include "common/PrivateXServer.h"

#include <cstdlib>

namespace
{
using juce::KorvaneStandaloneFilterWindow;

/** Runs the toolkit's message loop for a while. */
void runFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

enum class Lateness
{
    none,
    fromTheMapOn, // it answers the window's first requests, and falls behind when asked to show it
    fromTheStart  // it answers nothing until the window has given up waiting to learn its frame
};
} // namespace

TEST (StandaloneWindowUnderAWindowManager, ALateWindowManagerFramesTheWindowWhereItWasLeftAndItStaysThere)
{
    // Before the toolkit opens its connection, which then goes to this server.
    const auto& displayName = PrivateXServer::forThisProcess();
    ASSERT_FALSE (displayName.empty()) << "Xvfb did not start";

    LateWindowManager windowManager (displayName, { 1, 1, 22, 5 });
    ASSERT_TRUE (windowManager.isRunning());

    const auto folder = juce::File::createTempFile ("standalone-window-manager");
    folder.createDirectory();
    juce::PropertiesFile::Options options;
    options.applicationName = "StandaloneWindowManagerTest";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    juce::PropertiesFile settings (options);
    const juce::Point<int> stored (100, 120);

    for (const auto lateness : { Lateness::none, Lateness::fromTheMapOn, Lateness::fromTheStart })
    {
        const auto what = lateness == Lateness::none ? "on time" : lateness == Lateness::fromTheMapOn ? "late from the map on" : "late from the start";
        settings.clear();
        settings.setValue ("windowX", stored.x);
        settings.setValue ("windowY", stored.y);
        settings.setValue ("windowFrame", "22 1 5 1");

        if (lateness == Lateness::fromTheStart)
            windowManager.fallBehindNow();
        else if (lateness == Lateness::fromTheMapOn)
            windowManager.catchUpUntilTheNextMap();

        KorvaneStandaloneFilterWindow window ("Test", juce::Colours::black, &settings, false, {}, nullptr, {}, false, true);
        auto* handle = window.getPeer()->getNativeHandle();
        window.showInPlace();

        if (lateness == Lateness::fromTheMapOn)
        {
            for (int waited = 0; waited < 3000 && ! windowManager.isHoldingAMap(); waited += 10)
                runFor (10);

            ASSERT_TRUE (windowManager.isHoldingAMap()) << what;
        }
        else if (lateness == Lateness::fromTheStart)
        {
            runFor (800); // the window stops waiting to learn its frame after half a second
        }

        // Meanwhile the toolkit handles a notice of the window's geometry (the window's own moves
        // bring them) and the window changes its size (as when a notice band opens above the
        // editor): both before the window manager has framed the window.
        runFor (50);
        kx::x11::sendConfigureNotify (handle);
        runFor (50);
        window.setSize (window.getWidth(), window.getHeight() + 24);
        runFor (200);

        windowManager.catchUp();

        for (int waited = 0; waited < 3000 && ! windowManager.hasTakenOn (handle); waited += 10)
            runFor (10);

        runFor (500);

        ASSERT_TRUE (windowManager.hasTakenOn (handle)) << what;
        const auto onScreen = windowManager.insidePosition (handle);
        ASSERT_TRUE (onScreen.has_value()) << what;
        EXPECT_EQ (juce::Point<int> ((*onScreen)[0], (*onScreen)[1]), stored) << what;
        EXPECT_EQ (window.getPosition(), stored) << what;
    }

    folder.deleteRecursively();
}
