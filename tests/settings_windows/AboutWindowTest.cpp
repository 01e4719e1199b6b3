/*
 * Checks the about window's texts, its link and its layout. The version line is tested twice,
 * through the static functions with fixed processor names and on a real window with the names this
 * machine reports. The link is followed with the launcher's starter replaced by a lambda, so the
 * arguments are recorded and no browser opens.
 */
#include "KX_core/about/KXAboutWindow.h"

#include <gtest/gtest.h>

TEST (AboutWindow, ProcessorNameIsTheFirstWordCutAtAParenthesis)
{
    const std::pair<const char*, const char*> cases[] {
        { "Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz", "Intel" },
        { "AMD Ryzen 7 5800X 8-Core Processor", "AMD" },
        { "Apple M2 Pro", "Apple" },
        { "Neoverse(tm)", "Neoverse" },
        { "", "" },
    };

    for (const auto& [model, expected] : cases)
        EXPECT_EQ (KXAboutWindow::shortProcessorName (model), juce::String (expected)) << model;

    // From "Intel(R) Xeon(R)" only "Intel" reaches the text.
    EXPECT_EQ (KXAboutWindow::makeVersionText ("Intel(R) Xeon(R)", "Linux"), "1.0.213 (Intel x64), Linux");
}

TEST (AboutWindow, VersionLineNamesThisMachine)
{
    KXAboutWindow about;
    const auto text = about.versionLabel.getText();
    const auto system = juce::SystemStats::getOperatingSystemName();

    EXPECT_TRUE (text.startsWith ("1.0.213 (")) << text;
    EXPECT_TRUE (text.endsWith ("x64), " + system)) << text;

    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/cpuinfo").loadFileAsString());

    // The file repeats the model name for each logical processor, so the first is enough. Where no
    // such line exists, this comparison is left out.
    for (auto& line : lines)
        if (line.startsWith ("model name"))
        {
            const auto model = line.fromFirstOccurrenceOf (":", false, false).trim();
            EXPECT_EQ (text, KXAboutWindow::makeVersionText (model, system));
            break;
        }

    EXPECT_TRUE (about.makerLabel.getText().contains ("Korvane Digital"));
    EXPECT_TRUE (about.trademarkLabel.getText().startsWith ("VST is a trademark of Steinberg"));
}

TEST (AboutWindow, LinkOpensTheMakersPageThroughTheLauncherOnly)
{
    KXAboutWindow about;
    juce::StringArray seen;
    about.launcher.starter = [&seen] (const juce::StringArray& args) { seen = args; return true; };

    about.linkButton.triggerClick();
    // triggerClick is delivered through the message loop, so the loop has to run before the result
    // is looked at.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_EQ (seen.size(), 2);
    EXPECT_EQ (seen[0], "xdg-open");
    EXPECT_TRUE (seen[1].startsWith ("https://www.example.com?utm_source=App&utm_medium="));
    EXPECT_TRUE (seen[1].endsWith ("&utm_campaign=about&utm_id=TonewickGemel")) << seen[1];

    // An address that can't be opened must be turned down before the starter is reached.
    KXAboutWindow broken ("not an address");
    bool started = false;
    broken.launcher.starter = [&started] (const juce::StringArray&) { return started = true; };
    broken.gotoSite();
    EXPECT_FALSE (started);
}

TEST (AboutWindow, LaysOutInsideTheQuitButtonInset)
{
    juce::Component editor;
    editor.setSize (1000, 713);
    KXAboutWindow about;
    editor.addAndMakeVisible (about);
    about.quitButtonInset = { 20.0f, 20.0f };
    about.setBoundsFloat (100.0f, 50.0f, 690.0f, 478.0f);

    EXPECT_FLOAT_EQ (about.quitButtonOffset, 7.0f);
    EXPECT_FLOAT_EQ (about.quitButtonOverhang, 0.62f);
    // The height left under the inset is 478 - 20 = 458. The version line is centred at 0.6 of it,
    // 20 + 274.8 = 294.8, and half its height, 11.2, puts its top near 283.6.
    const float ch = 478.0f - 20.0f;
    EXPECT_NEAR ((float) about.versionLabel.getY() + about.versionLabel.localFloatBounds.getY(), 20.0f + 0.6f * ch - 0.5f * 0.049f * ch, 1e-2f);
    EXPECT_LT (about.trademarkLabel.getBottom(), 479);
    EXPECT_GT (about.linkButton.getWidth(), 0);
}
