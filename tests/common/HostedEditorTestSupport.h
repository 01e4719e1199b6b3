#pragma once

// Opening a hosted plug-in's editor in a real window, for tests that link X11 and run under Xvfb.

#include "common/BundleTestSupport.h"

#include <X11/Xlib.h>

namespace test_support
{
/** False when there is no X display to open windows on. Otherwise installs an X error handler
    that lets errors pass: Xvfb runs no window manager, so some window-manager atoms are missing,
    and Xlib's default handler would end the process on such an error. Installed before either
    copy of JUCE opens its display, it is what JUCE's own handlers fall back to. */
inline bool prepareDisplayForEditors()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return true;
}

/** Opens the plug-in's editor on the desktop as a host does, shows it for showMilliseconds and
    checks it has a size, then closes it and lets the closing settle for settleMilliseconds. */
inline void openAndCloseEditor (juce::AudioPluginInstance& plugin, int showMilliseconds, int settleMilliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (showMilliseconds);

    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    plugin.editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessages (settleMilliseconds);
}
} // namespace test_support
