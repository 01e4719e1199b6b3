/*
 * Builds a bare editor shell over a real processor and checks its start-up order, popup veil,
 * window placement, key handling, timer ticks and news notification. RecordingShell logs the
 * virtual steps, so a test usually clears that log after construction and then compares only what
 * its own actions added. The processor is new for each test, while the settings store is one
 * shared instance, so tests that depend on a stored value set or remove it first. The news tests
 * go from a getter, which holds one pending record, to a manager, which compares its version with
 * the stored one.
 */
#include "EditorTestSupport.h"
#include "KX_core/editor/WebsiteNewsManager.h"
#include "KX_core/menus/KXBurgerDropDownMenu.h"
#include "KX_core/settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

namespace
{
/** Every editor here reads the settings store: it lives in a temporary home, never the user's. */
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

/** The core shell alone, recording the order of its virtual steps. */
class RecordingShell : public KorvaneEditorBase
{
public:
    // With withPopups true, plain windows and a plain burger component stand in. Passing false
    // keeps whatever the base class sets up, which a test needs when it casts burgerMenu to
    // KXBurgerDropDownMenu. The reference cast throws std::bad_cast for a processor that is not a
    // TonewickProcessorBase.
    explicit RecordingShell (KorvaneProcessorBase& p, bool withPopups = true)
        : KorvaneEditorBase (p, dynamic_cast<TonewickProcessorBase&> (p).parameters, true, true)
    {
        if (withPopups)
        {
            tunerPopup = std::make_unique<KXPopupWindow>();
            aboutWindow = std::make_unique<KXPopupWindow>();
            preferencesWindow = std::make_unique<KXPopupWindow>();
            gateSettingsWindow = std::make_unique<KXPopupWindow>();
            burgerMenu = std::make_unique<juce::Component>();
        }
        // Called from this constructor's body, not the base's, because virtual calls reach these
        // overrides only once the base part is complete. The members below are already initialised
        // by then, so steps can be appended to.
        initEditor();
        aspectRatio = 0.71316874f;
        // Installed before setSize, since the size rule consults the display. The lambda reads
        // details at each call, so a test can swap the display later by assigning that field.
        displayProvider = [this] { return details; };
        setSize (1000, 713);
    }

    // The overrides log their name and do nothing else, so any effect a test sees beyond the log
    // comes from the base class.
    void setBitmapSizeAndOffset() override { steps.add ("setBitmapSizeAndOffset"); }
    void connectComponents() override { steps.add ("connectComponents"); }
    void setLambdas() override { steps.add ("setLambdas"); }
    void addAlwaysVisibleComponents() override { steps.add ("addAlwaysVisibleComponents"); }
    void addHiddenComponents() override { steps.add ("addHiddenComponents"); }
    void addAlwaysVisibleComponentsOnTop() override { steps.add ("addAlwaysVisibleComponentsOnTop"); }
    void addPopupComponents() override { steps.add ("addPopupComponents"); }
    void getUIState() override { steps.add ("getUIState"); }
    void onPopupOpenOrClose (bool opened) override { steps.add (opened ? "veil shown" : "veil hidden"); }
    // Counted apart from steps, so a refresh does not disturb the exact comparisons of the step
    // list.
    void refreshCurrentSettingsPage() override { ++refreshes; }
    void setRetinaValueForAllComponents() override { steps.add ("retina"); }
    void setDisplayScaleForAllComponents() override { steps.add ("scale"); }

    juce::StringArray steps;
    int refreshes = 0;
    DisplayDetails details { { 0, 0, 1920, 1080 }, 1.0 };
};

struct ShellTest : ::testing::Test
{
    // Belongs to the fixture, so it outlives the shell that each test creates as a local and that
    // refers to it.
    EditorTest::Processor processor;
};
} // namespace

TEST_F (ShellTest, StartUpRunsItsStepsInTheFixedOrder)
{
    RecordingShell shell (processor);
    const juce::StringArray expected { "setBitmapSizeAndOffset", "connectComponents", "setLambdas", "addAlwaysVisibleComponents",
                                       "addHiddenComponents", "addAlwaysVisibleComponentsOnTop", "addPopupComponents", "getUIState" };
    EXPECT_EQ (shell.steps, expected);
    EXPECT_FALSE (shell.veil.isVisible());
    // addPopupComponents only logs here, so it is the base's own start-up that must have parented
    // the popup.
    EXPECT_EQ (shell.tunerPopup->getParentComponent(), &shell);
}

TEST_F (ShellTest, VeilStaysWhileAnyPopupIsOpen)
{
    RecordingShell shell (processor);
    shell.steps.clear();

    shell.tunerPopup->setVisible (true);
    // onWindowOpen is called by hand after setVisible, because making the window visible and
    // reporting it as open are separate steps in these tests. The report is what updates the gui
    // mode, the veil and the tuner's active flag.
    shell.tunerPopup->onWindowOpen();
    EXPECT_TRUE (processor.tuner.isActive.load());
    shell.aboutWindow->setVisible (true);
    shell.aboutWindow->onWindowOpen();
    shell.aboutWindow->closeWindow();
    EXPECT_TRUE (shell.veil.isVisible());
    // The mode is a set of flags: tuner, then tuner | about, then tuner again once the about
    // window closes. The veil may go only when no flag is left.
    EXPECT_EQ (shell.getGuiMode(), KorvaneEditorBase::tuner);

    shell.tunerPopup->closeWindow();
    EXPECT_FALSE (shell.veil.isVisible());
    EXPECT_FALSE (processor.tuner.isActive.load());
    // Two windows opened, yet the hook ran once for showing and once for hiding: it reports
    // changes of the veil, not of each window.
    EXPECT_EQ (shell.steps, juce::StringArray ({ "veil shown", "veil hidden" }));
}

TEST_F (ShellTest, VeilClickClosesEveryWindowButNeverARecording)
{
    RecordingShell shell (processor);
    shell.recordingPopup = std::make_unique<KXPopupWindow>();
    // The constructor makes no recording popup, so it is added afterwards and has to be wired to
    // its mode flag by hand. Without that, opening and closing it would not be tracked.
    shell.wirePopup (*shell.recordingPopup, KorvaneEditorBase::recording);
    shell.steps.clear();

    for (auto* w : { shell.tunerPopup.get(), shell.aboutWindow.get(), shell.recordingPopup.get() })
    {
        w->setVisible (true);
        w->onWindowOpen();
    }
    // Unlike the windows in the loop, this one needs a single call, which both shows it and sets
    // its flag.
    shell.openPreferencesWindow();
    EXPECT_EQ (shell.getGuiMode(), KorvaneEditorBase::tuner | KorvaneEditorBase::about | KorvaneEditorBase::recording
                                       | KorvaneEditorBase::preferences);

    shell.onVeilClicked();
    EXPECT_FALSE (shell.tunerPopup->isVisible());
    EXPECT_FALSE (shell.aboutWindow->isVisible());
    EXPECT_FALSE (shell.preferencesWindow->isVisible());
    EXPECT_TRUE (shell.recordingPopup->isVisible());
    EXPECT_TRUE (shell.veil.isVisible());
    // Only the recording flag survives the click, and that remaining flag is what keeps the veil
    // up until the popup closes itself.
    EXPECT_EQ (shell.getGuiMode(), KorvaneEditorBase::recording);

    shell.recordingPopup->closeWindow();
    EXPECT_FALSE (shell.veil.isVisible());
    EXPECT_EQ (shell.steps, juce::StringArray ({ "veil shown", "veil hidden" }));
}

TEST_F (ShellTest, BaseWindowsArePlacedByTheWidthRule)
{
    RecordingShell shell (processor);
    shell.aboutWindow->setVisible (true);
    shell.aboutWindow->onWindowOpen();
    shell.placeBasePopupComponents();
    // For the shell's height of 713: 0.0155 * 713 + 5 = 16.05, rounded up to 17, plus 1 gives 18.
    // The about window is therefore 818 wide.
    const float inset = std::ceil (0.0155f * 713.0f + 5.0f) + 1.0f;
    EXPECT_EQ (shell.aboutWindow->getWidth(), (int) std::ceil (800.0f + inset));
    EXPECT_FLOAT_EQ (shell.aboutWindow->quitButtonInset.top, inset);

    shell.showBurgerDropDownMenu();
    ASSERT_TRUE (shell.burgerMenu->isVisible());
    // 0.34336 * 713 is about 244.8, and the tolerance of one pixel allows for either rounding.
    EXPECT_NEAR (shell.burgerMenu->getWidth(), 0.34336f * 713.0f, 1.0f);
}

TEST_F (ShellTest, RKeyIsLeftToTheHostWithoutARecorder)
{
    RecordingShell shell (processor);
    EXPECT_FALSE (shell.isStandalone);
    // Returning false tells JUCE that the key was not consumed, so it can travel on. The command
    // variant must be declined as well.
    EXPECT_FALSE (shell.keyPressed (juce::KeyPress ('r')));
    EXPECT_FALSE (shell.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F (ShellTest, DspQualityChangeRefreshesTheSettingsOnTheNextTick)
{
    RecordingShell shell (processor);
    auto* quality = processor.parameters.getParameter ("DSP-Quality");
    ASSERT_NE (quality, nullptr);

    // Takes the opposite end of the range, so the value really changes whatever the default is.
    const float other = quality->getValue() > 0.5f ? 0.0f : 1.0f;
    std::thread automation ([quality, other] { quality->setValueNotifyingHost (other); });
    // Joining first makes sure the change has fully happened before the count is read, so a zero
    // means the refresh was deferred and not merely late.
    automation.join();
    EXPECT_EQ (shell.refreshes, 0); // nothing ran on the automation thread

    shell.displayDetailsTimerCallback();
    EXPECT_EQ (shell.refreshes, 1);
    // A second tick without another change must not refresh again: the first one used up the
    // request.
    shell.displayDetailsTimerCallback();
    EXPECT_EQ (shell.refreshes, 1);
}

TEST_F (ShellTest, DisplayIsCheckedEveryFifteenthTickAndOnlyOnChange)
{
    RecordingShell shell (processor);
    // Takes the 1920 x 1080 display as the known state, so the later change is measured against it
    // and not against an empty start.
    shell.getDisplayDetailsUpdate();
    shell.steps.clear();
    shell.details = { { 0, 0, 1280, 720 }, 2.0 };

    for (int i = 0; i < 14; ++i)
        shell.displayDetailsTimerCallback();
    EXPECT_TRUE (shell.steps.isEmpty());

    shell.displayDetailsTimerCallback();
    EXPECT_EQ (shell.steps, juce::StringArray ({ "retina" })); // a retina display: the retina hook only
    EXPECT_TRUE (shell.isRetina);

    shell.steps.clear();
    // Fifteen ticks contain exactly one display check, so an empty log means that the check ran
    // and found nothing new.
    for (int i = 0; i < 15; ++i)
        shell.displayDetailsTimerCallback();
    EXPECT_TRUE (shell.steps.isEmpty()); // same physical size: no re-layout

    shell.details = { { 0, 0, 1920, 1080 }, 1.0 };
    // Asks directly, without waiting for the tick count. Going back to scale 1.0 runs both hooks,
    // whereas the retina display ran only the first.
    shell.getDisplayDetailsUpdate();
    EXPECT_EQ (shell.steps, juce::StringArray ({ "retina", "scale" }));
}

TEST_F (ShellTest, SizeRuleShrinksATallEditor)
{
    RecordingShell shell (processor);
    shell.details = { { 0, 0, 1920, 800 }, 1.0 };
    shell.setSize (1500, 1069);
    // The height must fit the 800 pixel display while the aspect ratio holds: 1009 * 0.71316874 =
    // 719.59, cut to 719.
    EXPECT_EQ (shell.getWidth(), 1009);
    EXPECT_EQ (shell.getHeight(), 719);
}

TEST_F (ShellTest, SettingsRowsAndNewsWriteThroughToTheProcessorAndTheStore)
{
    RecordingShell shell (processor);
    shell.setMonoStatus (false);
    EXPECT_FALSE ((bool) processor.guiState.getProperty (KorvaneProcessorBase::monoInputModeId));
    // A property that was never set also reads as false, so the change to true is what proves the
    // write.
    shell.setMonoStatus (true);
    EXPECT_TRUE ((bool) processor.guiState.getProperty (KorvaneProcessorBase::monoInputModeId));

    bool dotShown = true;
    shell.newsManager->setNotificationDotsVisible = [&dotShown] (bool visible) { dotShown = visible; };
    shell.newsManager->setWebsiteNewsChecked();
    EXPECT_FALSE (dotShown);
    EXPECT_EQ (SettingsManager::getInstance()->getIntSettingFor (LAST_STORE_VERSION_CHECKED), 1);
    EXPECT_TRUE (SettingsManager::getInstance()->getSettingsFile().isAChildOf (juce::File (std::getenv ("HOME"))));
}

TEST_F (ShellTest, SeeOurProductsMarksTheNewsAsSeen)
{
    RecordingShell shell (processor, false);
    juce::StringArray launched;
    shell.launcher.starter = [&launched] (const juce::StringArray& arguments) { launched.addArray (arguments); return true; };
    bool dotShown = true;
    shell.newsManager->setNotificationDotsVisible = [&dotShown] (bool visible) { dotShown = visible; };
    // Another test may have left 1 in the shared store, which would satisfy the check below
    // without any click.
    SettingsManager::getInstance()->setIntSetting (LAST_STORE_VERSION_CHECKED, 0);

    auto* menu = dynamic_cast<KXBurgerDropDownMenu*> (shell.burgerMenu.get());
    ASSERT_NE (menu, nullptr);
    shell.showBurgerDropDownMenu();
    menu->productsButton.triggerClick();
    // triggerClick only posts a message, so the click handler has not run until the queue is
    // pumped.
    EditorTest::pumpMessages();

    EXPECT_FALSE (menu->isVisible());
    EXPECT_FALSE (dotShown);
    EXPECT_EQ (SettingsManager::getInstance()->getIntSettingFor (LAST_STORE_VERSION_CHECKED), 1);
    EXPECT_TRUE (launched.joinIntoString (" ").contains ("utm_campaign=seeOurProducts")) << launched.joinIntoString (" ");
}

namespace
{
WebsiteNewsGetter::Record newsRecord (int version)
{
    auto record = std::make_unique<WebsiteNews::WebsiteNewsInfo>();
    record->state = std::make_unique<WebsiteNews::WebsiteState>();
    record->state->version = version;
    record->state->url = juce::URL ("https://example.org/news");
    return record;
}

// Attaches the future before fulfilling it, as a real fetch would. The record is ready when this
// returns, so the manager's check does not have to wait.
void handIn (WebsiteNewsGetter& getter, WebsiteNewsGetter::Record record)
{
    std::promise<WebsiteNewsGetter::Record> promise;
    getter.setPendingResult (promise.get_future());
    promise.set_value (std::move (record));
}
} // namespace

TEST_F (ShellTest, NewsGetterHandsItsRecordOutOnce)
{
    WebsiteNewsGetter getter ({});
    EXPECT_EQ (getter.getWebsiteNews (2000), nullptr); // nothing pending: no wait, no record

    std::promise<WebsiteNewsGetter::Record> late;
    getter.setPendingResult (late.get_future());
    EXPECT_EQ (getter.getWebsiteNews (0), nullptr); // not ready in time: still pending
    EXPECT_TRUE (getter.hasResult());

    late.set_value (newsRecord (4));
    const auto record = getter.getWebsiteNews (2000);
    ASSERT_NE (record, nullptr);
    ASSERT_NE (record->state, nullptr);
    EXPECT_EQ (record->state->version, 4);
    EXPECT_EQ (getter.getWebsiteNews (2000), nullptr); // taken
    EXPECT_FALSE (getter.hasResult());
}

TEST_F (ShellTest, NewsRecordSetsTheBaselineThenShowsTheDotForNewerNews)
{
    auto* settings = SettingsManager::getInstance();
    // The baseline rule applies only when nothing is stored. A leftover 1 would make version 5
    // count as newer and show the dot.
    settings->removeSetting (LAST_STORE_VERSION_CHECKED);

    WebsiteNewsGetter getter ({});
    WebsiteNewsManager manager (&getter);
    juce::Array<bool> dots;
    manager.setNotificationDotsVisible = [&dots] (bool visible) { dots.add (visible); };

    struct Case { int version; bool dotShown; int stored; };
    const Case cases[] { { 5, false, 5 },  // first record: stored as the baseline, no dot
                         { 5, false, 5 },  // nothing new
                         { 3, false, 5 },  // older than what was seen
                         { 6, true, 5 } }; // newer: the dot, the store waits for the visit
    // The cases build on each other through the store, so their order matters: 6 is news only
    // because 5 was stored by the first.
    for (const auto& c : cases)
    {
        dots.clear();
        handIn (getter, newsRecord (c.version));
        manager.checkWebsiteNews();
        EXPECT_EQ (dots.contains (true), c.dotShown) << c.version;
        EXPECT_EQ (settings->getIntSettingFor (LAST_STORE_VERSION_CHECKED), c.stored) << c.version;
        // latestVersion follows the last record even when it is older, as with 3 after 5. Only the
        // stored version decides about the dot.
        EXPECT_EQ (manager.latestVersion, c.version);
    }

    manager.setWebsiteNewsChecked();
    EXPECT_EQ (settings->getIntSettingFor (LAST_STORE_VERSION_CHECKED), 6);
    EXPECT_EQ (dots.getLast(), false);

    // A record without a state is no news.
    dots.clear();
    handIn (getter, std::make_unique<WebsiteNews::WebsiteNewsInfo>());
    manager.checkWebsiteNews();
    // The record is still taken from the getter, but neither the dot nor latestVersion reacts to
    // it.
    EXPECT_FALSE (getter.hasResult());
    EXPECT_TRUE (dots.isEmpty());
    EXPECT_EQ (manager.latestVersion, 6);
}

TEST_F (ShellTest, RKeyStartsAndStopsARecordingInTheStandaloneApplication)
{
    // The wrapper type is picked up when a processor is constructed, so it is set just before and
    // reset right after. Otherwise processors built later would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    EditorTest::Processor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The recorder's buttons are built before the start-up sequence, as the recorder does.
    struct WithRecorder : KorvaneEditorBase
    {
        explicit WithRecorder (KorvaneProcessorBase& p) : KorvaneEditorBase (p, dynamic_cast<TonewickProcessorBase&> (p).parameters, true, true)
        {
            startRecordingButton = std::make_unique<juce::TextButton> ("StartRecording");
            stopRecordingButton = std::make_unique<juce::TextButton> ("StopRecording");
            // Swaps the buttons as a started recording would, so that the second R press finds the
            // stop button available and the start button hidden.
            startRecordingButton->onClick = [this] { ++starts; startRecordingButton->setVisible (false); stopRecordingButton->setEnabled (true); stopRecordingButton->setVisible (true); };
            stopRecordingButton->onClick = [this] { ++stops; };
            initEditor();
        }
        int starts = 0, stops = 0;
    };

    WithRecorder shell (standalone);
    ASSERT_TRUE (shell.isStandalone);
    EXPECT_TRUE (shell.startRecordingButton->isVisible());
    EXPECT_FALSE (shell.stopRecordingButton->isVisible());

    EXPECT_TRUE (shell.keyPressed (juce::KeyPress ('r')));
    EditorTest::pumpMessages();
    EXPECT_EQ (shell.starts, 1);

    EXPECT_TRUE (shell.keyPressed (juce::KeyPress ('r')));
    EditorTest::pumpMessages();
    EXPECT_EQ (shell.stops, 1);

    // Only the plain key is a shortcut: with shift or ctrl it is declined, even in the standalone
    // application.
    EXPECT_FALSE (shell.keyPressed (juce::KeyPress ('R', juce::ModifierKeys::shiftModifier, 'R')));
    EXPECT_FALSE (shell.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0)));
}
