#include <gtest/gtest.h>

#include "KX_core/standalone/SingleInstanceGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

using kx::SingleInstanceGuard;

namespace
{
juce::String uniqueName (const char* what)
{
    return "tonewick-guard-test-" + juce::String (what) + "-" + juce::String (juce::Time::getHighResolutionTicks());
}
} // namespace

TEST (SingleInstanceGuard, ALaterStartKnocksAndTheFirstHearsItUntilItEnds)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto name = uniqueName ("knock");

    auto first = std::make_unique<SingleInstanceGuard> (name);
    ASSERT_TRUE (first->isFirstInstance());
    int starts = 0;
    first->onAnotherStart = [&starts] { ++starts; };

    {
        SingleInstanceGuard later (name);
        EXPECT_FALSE (later.isFirstInstance());
        EXPECT_TRUE (later.askFirstInstanceToShow());
    }

    for (int i = 0; i < 40 && starts == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    EXPECT_EQ (starts, 1);

    // Another name (another settings folder or display) is another application.
    SingleInstanceGuard elsewhere (uniqueName ("elsewhere"));
    EXPECT_TRUE (elsewhere.isFirstInstance());

    // The name is free again as soon as the first ends: nothing stale is left behind.
    first = nullptr;
    SingleInstanceGuard next (name);
    EXPECT_TRUE (next.isFirstInstance());
}

TEST (SingleInstanceGuard, NamesDependOnTheSettingsFolderAndTheDisplay)
{
    const juce::File home ("/home/player/.config/Korvane Digital/Tonewick - Gemel");
    const auto name = SingleInstanceGuard::makeName ("Tonewick - Gemel", home, ":0");

    EXPECT_TRUE (name.startsWith ("tonewick-gemel-")) << name;
    EXPECT_LT (name.length(), 100) << "fits a socket address";
    EXPECT_EQ (name, SingleInstanceGuard::makeName ("Tonewick - Gemel", home, ":0"));
    EXPECT_NE (name, SingleInstanceGuard::makeName ("Tonewick - Gemel", home, ":1"));
    EXPECT_NE (name, SingleInstanceGuard::makeName ("Tonewick - Gemel", juce::File ("/home/other/.config/x"), ":0"));
}

// One instance is allowed per display: two X sessions of one user (or one forwarded) each run
// their own, and the name says whose it is.
TEST (SingleInstanceGuard, EachDisplayHasItsOwnInstanceAndTheNameCarriesTheUser)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto application = uniqueName ("displays");
    const juce::File settingsFolder ("/home/player/.config/Korvane Digital/Tonewick - Gemel");

    SingleInstanceGuard onFirstDisplay (SingleInstanceGuard::makeName (application, settingsFolder, ":0"));
    SingleInstanceGuard onSecondDisplay (SingleInstanceGuard::makeName (application, settingsFolder, "localhost:10.0"));
    EXPECT_TRUE (onFirstDisplay.isFirstInstance());
    EXPECT_TRUE (onSecondDisplay.isFirstInstance());

    SingleInstanceGuard againOnFirst (SingleInstanceGuard::makeName (application, settingsFolder, ":0"));
    EXPECT_FALSE (againOnFirst.isFirstInstance());
    EXPECT_TRUE (againOnFirst.askFirstInstanceToShow());

    const auto name = SingleInstanceGuard::makeName ("Tonewick - Gemel", settingsFolder, ":0");
    EXPECT_TRUE (name.contains ("-u" + juce::String ((int) getuid()) + "-")) << name;
}
