#include <gtest/gtest.h>

#include "KX_core/standalone/KorvaneStandaloneFilterWindow.h"
#include "StandaloneTestSupport.h"
#include "WindowManagerHints.h"
#include "KX_core/standalone/AudioDeviceWatchdog.h"
#include "KX_core/standalone/StrandedX11EventDispatcher.h"
#include "KX_core/standalone/X11WindowFrame.h"
#include "XMouse.h"

#include <filesystem>
#include <sys/stat.h>

namespace
{
using juce::KorvaneStandaloneFilterWindow;

class StandaloneWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "The window tests need an X display (run them under xvfb-run).";

        folder = juce::File::createTempFile ("standalone-window");
        folder.createDirectory();
        options.applicationName = "StandaloneWindowTest";
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (options);
    }

    void TearDown() override
    {
        settings = nullptr;
        folder.deleteRecursively();
    }

    std::unique_ptr<KorvaneStandaloneFilterWindow> makeWindow()
    {
        return std::make_unique<KorvaneStandaloneFilterWindow> ("Test", juce::Colours::black, settings.get(), false);
    }

    static StandaloneTestSupport::StereoTestProcessor& processorOf (KorvaneStandaloneFilterWindow& w)
    {
        return dynamic_cast<StandaloneTestSupport::StereoTestProcessor&> (*w.getAudioProcessor());
    }

    static void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::File folder;
    juce::PropertiesFile::Options options;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

TEST_F (StandaloneWindow, FirstStartIsMutedWithTheBandAboveTheEditorAndTheWindowCentred)
{
    auto window = makeWindow();
    auto* content = window->getMainContent();
    ASSERT_NE (content, nullptr);

    EXPECT_EQ (processorOf (*window).createdWrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE ((bool) window->getPluginHolder()->getMuteInputValue().getValue());
    EXPECT_TRUE (window->getPluginHolder()->isInputMuted());

    auto& band = content->getNotificationArea();
    EXPECT_TRUE (band.isVisible());
    EXPECT_TRUE (band.isMuted());
    EXPECT_EQ (band.getText(), "Input muted to avoid feedback");
    EXPECT_EQ (band.getHeight(), (int) (0.04f * 400.0f));
    EXPECT_EQ (content->getHeight(), 400 + 16);
    EXPECT_EQ (content->getEditor()->getY(), 16);
    EXPECT_GT (band.getSettingsButton().getWidth(), 0);
    EXPECT_EQ (band.getSettingsButton().getRight(), band.getWidth() - (int) (0.1f * 16.0f));

    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (window->getBounds().getCentreX(), display.getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), display.getCentreY(), 1);
}

TEST_F (StandaloneWindow, TurningTheProtectionOffCollapsesTheBandAndShrinksTheWindow)
{
    auto window = makeWindow();
    auto* content = window->getMainContent();
    const auto mutedHeight = content->getHeight();

    window->getPluginHolder()->getMuteInputValue() = false;
    pumpMessages();

    EXPECT_FALSE (window->getPluginHolder()->isInputMuted());
    EXPECT_EQ (content->getNotificationArea().getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_TRUE (content->getNotificationArea().getText().isEmpty());
    EXPECT_EQ (content->getHeight(), mutedHeight - 16);

    window->getPluginHolder()->getMuteInputValue() = true;
    pumpMessages();
    EXPECT_EQ (content->getHeight(), mutedHeight);
    EXPECT_TRUE (window->getPluginHolder()->isInputMuted());
}

TEST_F (StandaloneWindow, OptionsStayReachableWithTheNativeTitleBar)
{
    // With JUCE's own title bar the Options button sits in it.
    auto window = makeWindow();
    window->setVisible (true);
    EXPECT_GT (window->getOptionsButton().getHeight(), 0);
    EXPECT_FALSE (window->isUsingOptionsMenuBar());

    // A native title bar gives the button no height: the menu moves to the window's menu bar,
    // above the band and the editor.
    window->setUsingNativeTitleBar (true);
    pumpMessages();
    EXPECT_TRUE (window->isUsingOptionsMenuBar());
    ASSERT_NE (window->getMenuBarComponent(), nullptr);
    EXPECT_GT (window->getMenuBarComponent()->getHeight(), 0);
    EXPECT_TRUE (window->getMenuBarComponent()->isShowing());
    auto* content = window->getMainContent();
    EXPECT_LE (window->getMenuBarComponent()->getBottom(), content->getY());
    EXPECT_EQ (content->getHeight(), content->getEditor()->getHeight() + content->getNotificationArea().getHeight());

    const auto menu = KorvaneStandaloneFilterWindow::createOptionsMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            texts.add (it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "Audio Settings...", "Save current state...", "Load a saved state...", "Reset to default state" }));

    window->setUsingNativeTitleBar (false);
    pumpMessages();
    EXPECT_FALSE (window->isUsingOptionsMenuBar());
    EXPECT_GT (window->getOptionsButton().getHeight(), 0);
}

TEST_F (StandaloneWindow, AudioSettingsGoToTheEditorsHookAndElseToTheFallback)
{
    auto window = makeWindow();
    int editorCalls = 0, fallbackCalls = 0;
    window->getPluginHolder()->onShowFallbackAudioSettings = [&] { ++fallbackCalls; };

    window->handleMenuResult (KorvaneStandaloneFilterWindow::audioSettingsItem);
    EXPECT_EQ (fallbackCalls, 1);

    window->getPluginHolder()->onShowAudioSettings = [&] { ++editorCalls; };
    window->handleMenuResult (KorvaneStandaloneFilterWindow::audioSettingsItem);
    window->getMainContent()->getNotificationArea().getSettingsButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (editorCalls, 2);
    EXPECT_EQ (fallbackCalls, 1);
}

TEST_F (StandaloneWindow, PositionMuteSwitchAndStateAreStoredAndRestored)
{
    {
        auto window = makeWindow();
        window->setTopLeftPosition (123, 87);
        window->getPluginHolder()->getMuteInputValue() = false;
        processorOf (*window).stateText = "changed";
        window->getPluginHolder()->savePluginState();
    }

    EXPECT_EQ (settings->getIntValue ("windowX"), 123);
    EXPECT_EQ (settings->getIntValue ("windowY"), 87);
    EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true));
    EXPECT_TRUE (settings->containsKey ("audioSetup"));
    EXPECT_TRUE (settings->getValue ("filterState").isNotEmpty());

    auto window = makeWindow();
    EXPECT_EQ (window->getPosition(), juce::Point<int> (123, 87));
    EXPECT_FALSE ((bool) window->getPluginHolder()->getMuteInputValue().getValue());
    EXPECT_EQ (processorOf (*window).stateText, "changed");
}

// The size the window was left with comes back at the next start, whoever gave it: the window
// manager (any shape, the editor centred in it) or the editor's own corner. A stored size the
// limits or the screen do not allow comes back within them; a size that is no size is ignored.
TEST_F (StandaloneWindow, TheSizeTheWindowWasLeftWithComesBackAtTheNextStart)
{
    using Window = KorvaneStandaloneFilterWindow;
    const auto sizeOf = [] (Window& w) { return juce::Point<int> (w.getWidth(), w.getHeight()); };
    const auto defaultSize = sizeOf (*makeWindow());
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto limitsOf = [] (Window& w) { return w.getConstrainer(); };

    const struct
    {
        const char* what;
        std::function<void (Window&)> leave;                    // before the quit
        juce::StringPairArray storedByHand;                      // after the quit
        std::function<juce::Point<int> (Window&, juce::Point<int> atQuit)> expected;
    } cases[] = {
        { "sized by the window manager to another shape", [] (Window& w) { w.setBounds (40, 30, 760, 700); }, {},
          [] (Window&, juce::Point<int> atQuit) {
              EXPECT_EQ (atQuit, juce::Point<int> (760, 700));
              return atQuit;
          } },
        { "made larger with the editor's corner", [] (Window& w) { w.getMainContent()->getEditor()->setSize (1000, 700); }, {},
          [] (Window& w, juce::Point<int> atQuit) {
              EXPECT_EQ (atQuit.x, 1000 + w.getContentComponentBorder().getLeftAndRight());
              return atQuit;
          } },
        { "stored larger than the limits and the screen allow", {}, [] { juce::StringPairArray v; v.set ("windowWidth", "9000"); v.set ("windowHeight", "9000"); return v; }(),
          [&] (Window& w, juce::Point<int>) {
              return juce::Point<int> (juce::jmin (limitsOf (w)->getMaximumWidth(), display.getWidth()),
                                       juce::jmin (limitsOf (w)->getMaximumHeight(), display.getHeight()));
          } },
        { "stored smaller than the limits allow", {}, [] { juce::StringPairArray v; v.set ("windowWidth", "50"); v.set ("windowHeight", "40"); return v; }(),
          [&] (Window& w, juce::Point<int>) { return juce::Point<int> (limitsOf (w)->getMinimumWidth(), limitsOf (w)->getMinimumHeight()); } },
        { "a stored size that is no size", {}, [] { juce::StringPairArray v; v.set ("windowWidth", "-20"); v.set ("windowHeight", "tall"); return v; }(),
          [&] (Window&, juce::Point<int>) { return defaultSize; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        settings->clear();
        juce::Point<int> atQuit;
        {
            auto window = makeWindow();
            window->setVisible (true);
            pumpMessages();
            if (c.leave)
                c.leave (*window);
            pumpMessages();
            atQuit = sizeOf (*window);
        } // the quit stores the place

        for (const auto& key : c.storedByHand.getAllKeys())
            settings->setValue (key, c.storedByHand[key]);

        auto window = makeWindow();
        EXPECT_EQ (sizeOf (*window), c.expected (*window, atQuit));
        auto* content = window->getMainContent();
        const auto area = content->getLocalBounds().withTrimmedTop (content->getNotificationArea().getHeight());
        const auto editor = content->getEditor()->getBounds();
        EXPECT_TRUE (area.contains (editor) || editor.getWidth() == 600) << "the editor fits in the window it comes back in, or is at its smallest";
    }
}

TEST_F (StandaloneWindow, AMissingOrDefaultCoordinateCentresTheWindow)
{
    for (auto [key, value] : { std::pair<const char*, int> { "windowX", 50 }, { "windowY", 50 } })
    {
        settings->clear();
        settings->setValue (key, value);
        auto window = makeWindow();
        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_NEAR (window->getBounds().getCentreX(), display.getCentreX(), 1) << key;
    }
}

TEST_F (StandaloneWindow, ResetToDefaultStateRemovesTheStoredStateAndRebuildsTheProcessor)
{
    auto window = makeWindow();
    processorOf (*window).stateText = "changed";
    window->getPluginHolder()->savePluginState();
    window->getPluginHolder()->getMuteInputValue() = false;
    pumpMessages();

    window->handleMenuResult (KorvaneStandaloneFilterWindow::resetStateItem);

    EXPECT_FALSE (settings->containsKey ("filterState"));
    EXPECT_EQ (processorOf (*window).stateText, "default");
    ASSERT_NE (window->getMainContent(), nullptr);
    EXPECT_FALSE (window->getMainContent()->getNotificationArea().isMuted());
}

TEST_F (StandaloneWindow, StateFilesRoundTripAndUnreadableFilesChangeNothing)
{
    auto window = makeWindow();
    auto* holder = window->getPluginHolder();
    const auto file = folder.getChildFile ("state.bin");

    processorOf (*window).stateText = "saved";
    ASSERT_TRUE (holder->saveStateToFile (file));
    processorOf (*window).stateText = "other";

    EXPECT_TRUE (holder->loadStateFromFile (file).wasOk());
    EXPECT_EQ (processorOf (*window).stateText, "saved");

    const auto loads = processorOf (*window).stateLoads;
    EXPECT_FALSE (holder->loadStateFromFile (folder.getChildFile ("missing.bin")).wasOk());
    EXPECT_FALSE (holder->loadStateFromFile (folder).wasOk());
    EXPECT_EQ (processorOf (*window).stateLoads, loads);
    EXPECT_FALSE (holder->saveStateToFile (folder)); // a folder cannot be written as a file

    // A save that fails says which file, why, and that the file there is as it was.
    EXPECT_TRUE (holder->saveStateToFile (folder).getErrorMessage().contains ("is a folder, not a file"));
    using Holder = std::remove_pointer_t<decltype (holder)>;
    EXPECT_EQ (Holder::describeFailedSave (file, juce::Result::fail ("could not write " + file.getFullPathName() + ": File too large")),
               "state.bin was not saved.\nCould not write " + file.getFullPathName() + ": File too large.\nThe file keeps what it held before.");
    EXPECT_EQ (Holder::describeFailedSave (folder.getChildFile ("new.bin"), juce::Result::fail ("could not write it: No space left on device")),
               "new.bin was not saved.\nCould not write it: No space left on device.");
}

// Load says why a file was not taken, and takes nothing from it: a file the processor refuses,
// an empty one and one far larger than any state (which is not even read).
TEST_F (StandaloneWindow, RefusedStateFilesSayWhyAndChangeNothing)
{
    auto window = makeWindow();
    auto* holder = window->getPluginHolder();
    processorOf (*window).stateText = "current";

    const auto write = [this] (const char* name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    };

    const auto huge = folder.getChildFile ("huge.bin");
    huge.create();
    std::filesystem::resize_file (huge.getFullPathName().toStdString(),
                                  juce::KorvaneStandalonePluginHolder::maximumStateFileBytes + 1); // sparse: nothing is written
    const auto pipe = folder.getChildFile ("pipe.bin");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::File file;
        juce::String reason;
    } cases[] = {
        { write ("other.bin", "refused bytes"), "it is not a saved state of Stereo test" },
        { write ("empty.bin", {}), "it is not a saved state of Stereo test" },
        { huge, "it is too large to be a saved state of Stereo test" },
        { folder.getChildFile ("missing.bin"), "it does not exist" },
        { pipe, "it is a named pipe (FIFO), not a file" }, // never opened: it would wait for a writer
    };

    const auto loads = processorOf (*window).stateLoads;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto result = holder->loadStateFromFile (c.file);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.reason);
        EXPECT_EQ (juce::KorvaneStandalonePluginHolder::describeRefusedLoad (c.file, result),
                   c.file.getFileName() + " was not loaded.\nI" + c.reason.substring (1) + ".\nThe current settings are kept.");
    }

    EXPECT_EQ (processorOf (*window).stateLoads, loads);
    EXPECT_EQ (processorOf (*window).stateText, "current");
}

TEST_F (StandaloneWindow, ResizeLimitsFollowTheEditorPlusBandAndMenuBar)
{
    auto window = makeWindow();
    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    const auto border = window->getContentComponentBorder();
    const auto m = window->getLookAndFeel().getDefaultMenuBarHeight();
    EXPECT_EQ (constrainer->getMinimumWidth(), 600 + border.getLeftAndRight());
    EXPECT_EQ (constrainer->getMinimumHeight(), 400 + 16 + m + 4);
    // The band is 4 % of the editor's height: 32 px over the largest editor.
    EXPECT_EQ (constrainer->getMaximumHeight(), 800 + 32 + m + 4);
}

TEST (StandaloneWindowPlacement, AWindowIsKeptWhollyOnTheDisplayItOverlapsMost)
{
    using juce::Rectangle;
    const juce::Array<Rectangle<int>> displays { Rectangle<int> (0, 0, 1920, 1080), Rectangle<int> (1920, 0, 1280, 1024) };

    const struct
    {
        const char* what;
        Rectangle<int> stored, expected;
    } cases[] = {
        { "wholly on the first display", { 100, 50, 1000, 800 }, { 100, 50, 1000, 800 } },
        { "below the first display's bottom", { 100, 600, 1000, 800 }, { 100, 280, 1000, 800 } },
        { "above and left of everything", { -300, -40, 1000, 800 }, { 0, 0, 1000, 800 } },
        { "mostly on the second display", { 1800, 100, 1000, 800 }, { 1920, 100, 1000, 800 } },
        { "on a display that is gone", { 4000, 300, 1000, 800 }, { 920, 280, 1000, 800 } },
        { "larger than the display", { 50, 50, 2000, 1200 }, { 0, 0, 2000, 1200 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::StandaloneWindowPlacement::keepOnDisplays (c.stored, displays), c.expected) << c.what;
}

TEST_F (StandaloneWindow, APlaceOffEveryScreenBringsTheWindowWhollyOntoOne)
{
    settings->setValue ("windowX", 5000);
    settings->setValue ("windowY", 3000);
    settings->setValue ("windowFrame", "22 1 5 1");

    auto window = makeWindow();
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // The frame the window knows (none around JUCE's own title bar), else the stored one, fits too.
    const auto known = window->getPeer()->getFrameSizeIfPresent();
    const auto frame = known ? *known : juce::BorderSize<int> (22, 1, 5, 1);
    EXPECT_EQ (window->getRight() + frame.getRight(), display.getRight());
    EXPECT_EQ (window->getBottom() + frame.getBottom(), display.getBottom());
    EXPECT_TRUE (display.contains (window->getBounds()));
}

TEST_F (StandaloneWindow, TheWindowManagerFindsTheWindowsPlaceUntilItHasPlacedItAndItsSizeLimitsAfter)
{
    // A window manager places a window itself unless the window's hints carry its position when
    // the window manager comes to read them, which may be well after the window asked to be
    // shown. The toolkit handles configure notices in between (the window's own first moves).
    for (const auto stored : { true, false })
    {
        settings->clear();

        if (stored)
        {
            settings->setValue ("windowX", 300);
            settings->setValue ("windowY", 200);
            settings->setValue ("windowFrame", "22 1 5 1");
        }

        const auto what = stored ? "stored place" : "centred";
        KorvaneStandaloneFilterWindow window ("Test", juce::Colours::black, settings.get(), false, {}, nullptr, {}, false, true);
        auto* handle = window.getPeer()->getNativeHandle();
        pumpMessages();

        // A move whose configure notice is handled after a change of look (the toolkit hands the
        // window's limits to the native window again then, as it does at a move).
        window.setTopLeftPosition (window.getX() + 10, window.getY());
        window.sendLookAndFeelChange();
        pumpMessages();

        const auto beforeShowing = WindowManagerHints::read (handle);
        ASSERT_TRUE (beforeShowing.position.has_value()) << what;
        EXPECT_EQ (juce::Point<int> ((*beforeShowing.position)[0], (*beforeShowing.position)[1]), window.getPosition()) << what;

        // Without a window manager nobody places the window: the limits follow at once. (The
        // toolkit's own moves take them out of the hints for a moment and its handling of the
        // configure notice puts them back: they are looked for until they show.)
        window.showInPlace();
        WindowManagerHints::Hints shown;

        for (int round = 0; round < 40 && ! shown.minimumSize.has_value(); ++round)
        {
            pumpMessages();
            shown = WindowManagerHints::read (handle);
        }

        ASSERT_TRUE (shown.minimumSize.has_value()) << what;
        EXPECT_EQ ((*shown.minimumSize)[0], window.getConstrainer()->getMinimumWidth() - window.getPeer()->getFrameSize().getLeftAndRight()) << what;
    }
}

TEST_F (StandaloneWindow, QuittingWritesTheSettingsFileBeforeTheAudioDeviceCloses)
{
    auto window = makeWindow();
    window->setTopLeftPosition (140, 90);
    processorOf (*window).stateText = "played";
    const auto file = settings->getFile();
    ASSERT_FALSE (file.existsAsFile());

    window->storeStateAndStopAudio();

    EXPECT_TRUE (window->getPluginHolder()->isAudioStopped());
    EXPECT_EQ (window->getDeviceManager().getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (file.existsAsFile()); // on disk, not only in memory
    juce::PropertiesFile written (file, options);
    EXPECT_EQ (written.getIntValue ("windowX"), 140);
    EXPECT_EQ (written.getIntValue ("windowY"), 90);
    EXPECT_TRUE (written.containsKey ("audioSetup"));
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (written.getValue ("filterState")));
    EXPECT_EQ (state.toString(), "played");

    // The window's end later changes nothing that was written.
    window->setTopLeftPosition (300, 300);
    window = nullptr;
    EXPECT_EQ (settings->getIntValue ("windowX"), 140);
}

TEST (StandaloneWindowPlacement, TheEditorTakesTheLargestSizeItAllowsCentredInTheArea)
{
    using juce::Rectangle;
    using juce::StandaloneWindowPlacement::EditorLimits;
    const EditorLimits free { { 600, 400 }, { 1200, 800 }, 0.0 };
    const EditorLimits shaped { { 502, 358 }, { 5020, 3580 }, 1.0 / 0.71316874 };

    const struct
    {
        const char* what;
        Rectangle<int> area;
        EditorLimits limits;
        Rectangle<int> expected;
    } cases[] = {
        { "its own size", { 0, 0, 600, 400 }, free, { 0, 0, 600, 400 } },
        { "larger than its largest size", { 0, 0, 1920, 1040 }, free, { 360, 120, 1200, 800 } },
        { "smaller than its smallest size: it overhangs", { 0, 0, 500, 300 }, free, { -50, -50, 600, 400 } },
        { "a shape kept, wider area", { 0, 20, 1920, 1020 }, shaped, { 244, 20, 1431, 1020 } },
        { "a shape kept, taller area", { 0, 0, 1000, 900 }, shaped, { 0, 93, 1000, 713 } },
        { "a shape kept, its own shape", { 0, 0, 1000, 713 }, shaped, { 0, 0, 1000, 713 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::StandaloneWindowPlacement::fitEditor (c.area, c.limits), c.expected) << c.what;

    // The band: 4 % of the editor's height across the top, the editor centred below it.
    const auto maximised = juce::StandaloneWindowPlacement::layOutBandAndEditor ({ 0, 0, 1920, 1040 }, true, shaped);
    EXPECT_EQ (maximised.band, Rectangle<int> (0, 0, 1920, (int) (0.04f * (float) maximised.editor.getHeight())));
    EXPECT_EQ (maximised.editorArea, Rectangle<int> (0, maximised.band.getBottom(), 1920, 1040 - maximised.band.getHeight()));
    EXPECT_GE (maximised.editor.getHeight(), maximised.editorArea.getHeight() - 1);
    EXPECT_NEAR (maximised.editor.getCentreX(), 960, 1);

    const auto ownSize = juce::StandaloneWindowPlacement::layOutBandAndEditor ({ 0, 0, 600, 416 }, true, free);
    EXPECT_EQ (ownSize.band, Rectangle<int> (0, 0, 600, 16));
    EXPECT_EQ (ownSize.editor, Rectangle<int> (0, 16, 600, 400));
    EXPECT_EQ (juce::StandaloneWindowPlacement::layOutBandAndEditor ({ 0, 0, 600, 416 }, false, free).band.getHeight(), 0);
}

// A window manager that maximises, restores or otherwise sizes the window gets the size it set:
// the editor fits itself into it and nothing the editor does in answer asks the window for
// another size (which a window manager holding the window maximised would answer with its own,
// for ever).
TEST_F (StandaloneWindow, SizesTheWindowManagerSetsAreKeptAndTheEditorIsCentredInThem)
{
    auto window = makeWindow();
    window->setVisible (true);
    pumpMessages();
    auto* content = window->getMainContent();
    auto* editor = content->getEditor();
    const auto restored = window->getBounds();
    const auto restoredEditor = editor->getBounds();

    const struct
    {
        const char* what;
        juce::Rectangle<int> bounds;
    } steps[] = {
        { "maximised", { 0, 22, 1920, 1037 } },
        { "restored", restored },
        { "maximised again", { 0, 22, 1920, 1037 } },
        { "a narrow tall size", { 100, 100, 700, 1000 } },
        { "restored again", restored },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        window->setBounds (step.bounds); // as the toolkit does when the window manager configures the window
        pumpMessages();

        EXPECT_EQ (window->getBounds(), step.bounds) << "the window asked for another size";
        const auto area = content->getLocalBounds().withTrimmedTop (content->getNotificationArea().getHeight());
        const auto inContent = editor->getBounds();
        EXPECT_TRUE (area.contains (inContent) || inContent.getWidth() == 600) << inContent.toString() << " in " << area.toString();
        EXPECT_LE (std::abs (inContent.getCentreX() - area.getCentreX()), 1);
        EXPECT_LE (std::abs (inContent.getCentreY() - area.getCentreY()), 1);
        EXPECT_TRUE (inContent.getWidth() == std::min (1200, area.getWidth()) || inContent.getHeight() == std::min (800, area.getHeight()))
            << "as large as the editor allows: " << inContent.toString();
    }

    EXPECT_EQ (editor->getBounds(), restoredEditor);

    // The editor's own resize (its corner) still sizes the window around it.
    editor->setSize (900, 600);
    pumpMessages();
    EXPECT_EQ (content->getHeight(), 600 + content->getNotificationArea().getHeight());
    EXPECT_EQ (window->getWidth(), 900 + window->getContentComponentBorder().getLeftAndRight());
}

TEST_F (StandaloneWindow, AClickXlibHasAlreadyReadIsHandledWithoutMoreComingOverTheConnection)
{
    // The toolkit handles its X events when its connection has more to read. A reply it waits
    // for reads the events that came before it into Xlib's queue too: a click can then wait
    // there until the mouse moves, as a menu bar that did not open on a click was seen to.
    auto window = makeWindow();
    window->setVisible (true);

    // Without an audio device (as here) the window shows its notice, centred over itself, a
    // moment after it starts: the click goes where the notice never lies, once it is there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * kx::AudioDeviceWatchdog::firstCheckMs);

    struct PressCounter : juce::MouseListener
    {
        explicit PressCounter (juce::Component& w) : window (w) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (e.eventComponent == &window || window.isParentOf (e.eventComponent))
                ++presses;
        }
        juce::Component& window;
        int presses = 0;
    } counter (*window);
    juce::Desktop::getInstance().addGlobalMouseListener (&counter);
    auto* handle = window->getPeer()->getNativeHandle();
    const auto inEditor = window->getLocalArea (window->getMainContent()->getEditor(), window->getMainContent()->getEditor()->getLocalBounds());
    const auto x = inEditor.getX() + 8, y = inEditor.getBottom() - 8;

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* other = juce::Desktop::getInstance().getComponent (i); other != window.get() && other->isVisible())
            ASSERT_FALSE (other->getScreenBounds().contains (window->localPointToGlobal (juce::Point<int> (x, y))))
                << other->getName() << " covers the point clicked";

    XMouse::moveTo (handle, x, y);
    pumpMessages();

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        SCOPED_TRACE (attempt);
        const auto pressesBefore = counter.presses;
        XMouse::click (handle, x, y);

        // The pointer's place is a reply the toolkit waits for: the click comes in with it.
        juce::Desktop::getMousePosition();
        ASSERT_GT (kx::StrandedX11EventDispatcher::eventsWaiting(), 0) << "the click is not in Xlib's queue";

        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (counter.presses, pressesBefore + 1) << "the click still waits in Xlib's queue";
    }

    juce::Desktop::getInstance().removeGlobalMouseListener (&counter);
}
