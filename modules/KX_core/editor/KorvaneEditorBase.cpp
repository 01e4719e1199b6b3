/*
 * Runs the shared part of a plug-in or standalone editor: it builds the menu, settings, about and
 * gate windows, wires them to a common veil, lays everything out and keeps the settings page in
 * step with the processor. The constructor creates the parts, and initEditor() must follow to add
 * and wire them. Opening a window sets its bit in guiMode and raises the veil; closing clears the
 * bit, and the veil goes when no bit is left. Each size change passes through resized(), which
 * first settles the editor's own size and then places the children from EditorPlacement's
 * arithmetic. A timer callback carries work that other threads request to the message thread.
 */
#include "KX_core/editor/KorvaneEditorBase.h"

#include "KX_core/about/KXAboutWindow.h"
#include "KX_core/menus/KXBurgerDropDownMenu.h"
#include "KX_core/processor/StateLoadReporting.h"
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/value_popups/KXPopupLabelKnob.h"
#include "KX_core/value_popups/PopupLabelAttachment.h"
#include "KX_core/value_popups/PopupLabelSlider.h"
#include "KX_core/widgets/FloatPrecisionPositioner.h"

const juce::String KorvaneEditorBase::dspQualityParameterId { "DSP-Quality" };
const juce::String KorvaneEditorBase::productId { "TonewickGemel" };
const juce::String KorvaneEditorBase::manualFileName { "Tonewick - Gemel - User Manual.html" };
// Ends in an open utm_id=, which getProductsPageUrl() completes by appending productId directly,
// so this parameter has to stay last in the query.
const juce::String KorvaneEditorBase::productsQuery { "?utm_source=App&utm_medium=menu&utm_campaign=seeOurProducts&utm_id=" };

namespace
{
bool hostIsAbletonLive()
{
    // Asked once per process: the host does not change.
    static const bool isLive = juce::PluginHostType().isAbletonLive();
    return isLive;
}
} // namespace

// Creates the windows and registers the listeners, but leaves the base windows without a parent
// and without open and close handlers. Those come from initEditor(), so no window may be opened
// before it has run.
KorvaneEditorBase::KorvaneEditorBase (KorvaneProcessorBase& p, juce::AudioProcessorValueTreeState& state, bool gateSettings,
                                      bool dspQualityOption)
    : juce::AudioProcessorEditor (p),
      processor (p),
      valueTreeState (state),
      isStandalone (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone),
      hasGateSettings (gateSettings),
      showDspQualityOption (dspQualityOption)
{
    // Whatever cannot be opened is named in a pop-up, so the user can open it by hand.
    launcher.onFailure = [] (const juce::String& target) { kx::ExternalLauncher::showCannotOpenMessage (target); };

    // A change in the number of input channels decides whether stereo can be chosen, so the
    // settings page is refreshed. The windows are placed again afterwards because their height
    // follows the page's content.
    coreGuiStateFunctions[KorvaneProcessorBase::numInputChannelsId] = [this] (const juce::var&)
    {
        refreshCurrentSettingsPage();
        placeBasePopupComponents();
    };
    // The listener gets the address of the map, not a copy, so the map belongs to the editor and
    // the entry above is in place before the listener exists.
    guiStateUpdateFunctions = std::make_unique<GuiStateListener> (processor.guiState, &coreGuiStateFunctions);

    veil.setVisible (false);
    veil.rounded = false;
    newsManager = std::make_shared<WebsiteNewsManager> (&processor.newsGetter);

    createTunerComponents();

    // A plug-in has no recorder or metronome. The layout and wiring code therefore accepts null
    // for these components, through placeFloat() and explicit checks.
    if (isStandalone)
    {
        createRecorderComponents();
        createMetronomeComponents();
    }

    isAbletonLive = hostIsAbletonLive();
    // Size limits and the display check ask this function instead of calling findDisplayDetails()
    // themselves, so replacing it is enough to lay the editor out for another display.
    displayProvider = [this] { return findDisplayDetails(); };

    // This registration and the parameter listener below hold a plain pointer to the editor; the
    // destructor must undo both.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    valueTreeState.addParameterListener (dspQualityParameterId, this);

    createMenuAndWindows();
}

// Builds the burger menu and the windows it opens. Exactly one of tabbedSettingsWindow and
// preferencesWindow is made, depending on isStandalone, and the rest of the class tells the two
// cases apart by which pointer is null.
void KorvaneEditorBase::createMenuAndWindows()
{
    auto menu = std::make_unique<KXBurgerDropDownMenu> (isStandalone, hasGateSettings);
    // Wraps a menu action so that the menu is hidden before the action opens anything. The inner
    // lambda copies the action, because the reference to it would be gone by the time of the
    // click.
    const auto hideMenuThen = [this] (std::function<void()> action) {
        return [this, action] { hideBurgerDropDownMenu(); action(); };
    };
    // The choice is made at the click, not here: neither settings window has been created yet at
    // this point.
    menu->settingsButton.onClick = hideMenuThen ([this] {
        if (tabbedSettingsWindow != nullptr)
            openStandaloneSettingsWindow();
        else
            openPreferencesWindow();
    });
    menu->gateButton.onClick = hideMenuThen ([this] { openGateSettingsWindow(); });
    menu->manualButton.onClick = hideMenuThen ([this] { openManual(); });
    menu->aboutButton.onClick = hideMenuThen ([this] { openAboutWindow(); });
    menu->productsButton.onClick = hideMenuThen ([this] {
        goToProductsSite();
        if (newsManager != nullptr)
            newsManager->setWebsiteNewsChecked();
    });
    // Counted while menu still owns the object; the move on the next line leaves it null.
    burgerMenuItems = (int) menu->getButtons().size();
    burgerMenu = std::move (menu);

    // The concrete type is kept until the launcher is redirected, since aboutWindow is used as a
    // general pop-up window afterwards. The redirected starter receives a vector of the form {
    // opener, target }, so arguments[1] is the address. The editor's launcher then checks that
    // address again and builds its own vector from it.
    auto aboutPopup = std::make_unique<KXAboutWindow>();
    // The about page opens through the editor's launcher, so one seam covers every link out.
    aboutPopup->launcher.starter = [this] (const juce::StringArray& arguments) { return launcher.openWebAddress (arguments[1]); };
    aboutWindow = std::move (aboutPopup);

    // The standalone application shows its settings page on a tab beside its audio devices; a
    // plug-in shows it in the preferences window.
    if (isStandalone)
    {
        // The page is wired through the concrete window before ownership moves to the more general
        // pointer; later access needs the cast in getCurrentSettingsPage().
        auto tabbed = std::make_unique<KXTabbedSettingsWindow> (isStandalone, showDspQualityOption);
        wireSettingsPage (tabbed->settingsPage);
        tabbedSettingsWindow = std::move (tabbed);
    }
    else
    {
        auto preferencesPopup = std::make_unique<KXPreferencesWindow> (isStandalone, showDspQualityOption);
        wireSettingsPage (preferencesPopup->preferences->settingsPage);
        preferencesWindow = std::move (preferencesPopup);
    }

    // Without gate settings this pointer stays null, and openGateSettingsWindow() then does
    // nothing.
    if (hasGateSettings)
        gateSettingsWindow = std::make_unique<KXGateSettingsWindow> (valueTreeState);
}

// Connects the page's switches to the processor and the global pop-up flags. The page itself knows
// neither, so a switch on a page that has not passed through here has no effect on the sound.
void KorvaneEditorBase::wireSettingsPage (KXSettingsComponent& page)
{
    page.setMonoStatus = [this] (bool mono) { setMonoStatus (mono); };
    // The value passed to the host is normalised, so the two states are the ends of the range, 1.0
    // and 0.0. The parameter is looked up at each call and its absence is logged, not treated as
    // fatal.
    page.setUltraQualityStatus = [this] (bool high) {
        if (auto* quality = valueTreeState.getParameter (dspQualityParameterId))
            quality->setValueNotifyingHost (high ? 1.0f : 0.0f);
        else
            juce::Logger::writeToLog ("Warning: dspQualityParam is nullptr");
    };
    // These flags are static members, so switching them affects the value labels of every editor
    // in the process, not just this one.
    page.setValuePopupsStatus = [] (bool show) {
        KXPopupLabelKnob::shouldDisplayPopupLabels = show;
        PopupLabelSlider::shouldDisplayPopupLabels = show;
        PopupLabelAttachment::globalPopupLabelsEnabled = show;
    };
    // The stored setting is the negative one, so it is inverted: pop-ups marked as off give false.
    // The callback has to be assigned before this call, which applies the stored choice at once.
    page.setValuePopupsStatus (! SettingsManager::getInstance()->getBoolSettingFor (VALUE_POPUPS_OFF));
    page.addShowValuePopupsSettingsOption();
}

// Finds the one settings page whichever window holds it. A dynamic_cast of a null pointer gives
// null, so the window that was not created is passed over, and callers must expect null when
// neither exists.
KXSettingsComponent* KorvaneEditorBase::getCurrentSettingsPage() const
{
    if (auto* tabbed = dynamic_cast<KXTabbedSettingsWindow*> (tabbedSettingsWindow.get()))
        return &tabbed->settingsPage;

    if (auto* preferencesPopup = dynamic_cast<KXPreferencesWindow*> (preferencesWindow.get()))
        return &preferencesPopup->preferences->settingsPage;

    return nullptr;
}

// Null in a plug-in, where there is no tabbed window and so no page for audio devices.
KXStandaloneInOutSettingsComponent* KorvaneEditorBase::getStandaloneInOutPage() const
{
    if (auto* tabbed = dynamic_cast<KXTabbedSettingsWindow*> (tabbedSettingsWindow.get()))
        return tabbed->inOutPage;

    return nullptr;
}

KXGateSettingsComponent* KorvaneEditorBase::getGateSettingsComponent() const
{
    if (auto* gate = dynamic_cast<KXGateSettingsWindow*> (gateSettingsWindow.get()))
        return gate->gateComponent;

    return nullptr;
}

// Copies the processor's current state into the settings page. It runs before a settings window is
// shown, when the channel count changes and when the timer finds a request; with no page it does
// nothing.
void KorvaneEditorBase::refreshCurrentSettingsPage()
{
    auto* page = getCurrentSettingsPage();

    if (page == nullptr)
        return;

    page->setIsStereoAvailable (processor.getTotalNumInputChannels() > 1);
    page->refreshSaveProblem();
    // A state that lacks the property counts as mono.
    page->refreshMonoStereoButtons ((bool) processor.guiState.getProperty (KorvaneProcessorBase::monoInputModeId, true));

    if (auto* quality = valueTreeState.getParameter (dspQualityParameterId))
    {
        // The normalised value is rounded to a switch position: 0.8 reads as on, 0.2 as off.
        page->setLastQualityState (juce::roundToInt (quality->getValue()) == 1);
    }
    else
    {
        juce::Logger::writeToLog ("Warning: dspQualityParam is nullptr");
        page->setLastQualityState (false);
    }
}

// Gives updatePreferencesWindowBounds() the row count of each section in page order. Without a
// page the list is empty, and the computed content height shrinks to its fixed part.
std::vector<int> KorvaneEditorBase::getPreferencesSectionRows() const
{
    std::vector<int> rows;

    if (auto* page = getCurrentSettingsPage())
        for (auto* section : page->sections)
            rows.push_back (section->rows.size());

    return rows;
}

void KorvaneEditorBase::refreshGateWindowEnableState()
{
    if (auto* gate = getGateSettingsComponent())
        gate->applyEnableState();
}

void KorvaneEditorBase::openAboutWindow()
{
    if (aboutWindow == nullptr)
        return;

    // Called directly and again through onWindowOpen(), which wirePopup() points at the same
    // method. The repeat does no harm: the bit is already set and the visible veil makes the
    // second call return early.
    openPattern (about);
    aboutWindow->setVisible (true);
    aboutWindow->onWindowOpen();
    aboutWindow->toFront (false);
    // Placement comes after setVisible(), because placeBasePopupComponents() skips hidden windows
    // and would leave this one at its old bounds.
    placeBasePopupComponents();
}

KorvaneEditorBase::~KorvaneEditorBase()
{
    valueTreeState.removeParameterListener (dspQualityParameterId, this);
    // An editor can be destroyed with its tuner pop-up still open, in which case the close handler
    // that clears this flag has not run. The processor outlives the editor and would keep the
    // tuner active.
    processor.tuner.isActive.exchange (false);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    // The manager's notification callback captures this editor, so the editor's hold on it is
    // dropped before the members are torn down.
    newsManager.reset();
}

//==============================================================================
void KorvaneEditorBase::initEditor()
{
    // The steps depend on each other: the base windows exist from the constructor, while the
    // practice tools' windows are wired in the last call.
    setBitmapSizeAndOffset();
    connectComponents();
    setBaseLambdas();
    setLambdas();

    // A click on the veil and the Escape key both end in onVeilClicked(), so they close the same
    // windows.
    veil.callbackOnMouseDown = [this] { onVeilClicked(); };
    addChildComponent (veil);

    // JUCE paints later children over earlier ones, so the order of these calls also decides which
    // components cover which.
    addAlwaysVisibleComponents();
    addHiddenComponents();
    addAlwaysVisibleComponentsOnTop();
    addPracticeToolComponents();
    addBasePopupComponents();
    addPopupComponents();
    getUIState();
    addPracticeToolPopupWindows();
}

// Gives each base window that exists its bit in guiMode and its open and close handlers. A window
// left out here would open without a way to take the veil down again.
void KorvaneEditorBase::setBaseLambdas()
{
    if (aboutWindow != nullptr)
        wirePopup (*aboutWindow, about);

    if (isStandalone && tabbedSettingsWindow != nullptr)
        wirePopup (*tabbedSettingsWindow, standaloneSettings);

    if (preferencesWindow != nullptr)
        wirePopup (*preferencesWindow, preferences);

    if (hasGateSettings && gateSettingsWindow != nullptr)
        wirePopup (*gateSettingsWindow, gateSettings);

    auto* settings = SettingsManager::getInstance();
    // Missing settings count as pop-ups shown: the inner condition is then false and its negation
    // true.
    setValuePopupsStatus (! (settings != nullptr && settings->getBoolSettingFor (VALUE_POPUPS_OFF)));
    newsManager->setNotificationDotsVisible = [this] (bool visible) { setWebsiteNewsUpdateIndicator (visible); };
}

// Stores the choice in the processor's state, makes the processor take it up, and tells the host
// when the mode differs from before. Setting the mode it already has does not mark the host's
// project as changed.
void KorvaneEditorBase::setMonoStatus (bool mono)
{
    // Compared before anything is written, because refreshing the channel configuration can change
    // what getIsMono() returns.
    const bool changed = processor.getIsMono() != mono;
    processor.guiState.setProperty (KorvaneProcessorBase::monoInputModeId, mono, nullptr);
    processor.refreshChannelConfig();

    if (changed)
        processor.notifyHostOfStateChange();
}

void KorvaneEditorBase::setUltraQualityStatus (bool high)
{
    if (processor.dspQualityParam == nullptr)
    {
        juce::Logger::writeToLog ("Warning: dspQualityParam is nullptr");
        return;
    }
    processor.dspQualityParam->setValueNotifyingHost (high ? 1.0f : 0.0f);
}

void KorvaneEditorBase::setValuePopupsStatus (bool shown)
{
    KXPopupLabelKnob::shouldDisplayPopupLabels = shown;
    PopupLabelSlider::shouldDisplayPopupLabels = shown;
    PopupLabelAttachment::globalPopupLabelsEnabled = shown;
}

void KorvaneEditorBase::addPracticeToolComponents()
{
    if (isStandalone)
    {
        // The casts give the braced list one common element type, which the range-based loop
        // needs; parts that were not created are null and are skipped.
        for (auto* c : { (juce::Component*) startRecordingButton.get(), (juce::Component*) recordingFolderButton.get(),
                         recordingIndicator.get(), metronomeButton.get() })
            if (c != nullptr)
                addAndMakeVisible (c);

        if (stopRecordingButton != nullptr)
        {
            // The stop button occupies the same rectangle as the start button, so it begins hidden
            // and disabled while start is on show.
            stopRecordingButton->setEnabled (false);
            addChildComponent (*stopRecordingButton);
        }

        addRecorderComponents();
        addMetronomeComponents();
    }

    if (tunerButton != nullptr)
        addAndMakeVisible (*tunerButton);

    addTunerComponents();
}

void KorvaneEditorBase::addBasePopupComponents()
{
    if (burgerMenu != nullptr)
        addChildComponent (*burgerMenu);

    if (aboutWindow != nullptr)
        addChildComponent (*aboutWindow);

    // At most one of the two settings windows exists, so picking the non-null one covers both the
    // application and the plug-in.
    if (auto* settings = tabbedSettingsWindow != nullptr ? tabbedSettingsWindow.get() : preferencesWindow.get())
        addChildComponent (*settings);

    if (hasGateSettings && gateSettingsWindow != nullptr)
        addChildComponent (*gateSettingsWindow);

    // The notices can appear at a moment the user did not choose, over whatever is open. They get
    // no bit in guiMode and share the veil with a window that is already there.
    settingsNotice = std::make_unique<SettingsNotSavedNotice>();
    wirePopupWithoutMode (*settingsNotice);

    refusedStateNotice = std::make_unique<WarningNotice> (
        refusedStateHeadline,
        "Tonewick - Gemel plays on with the sound it had before. Saving the project now keeps this sound in place of the one that could not be read.");
    wirePopupWithoutMode (*refusedStateNotice);
}

void KorvaneEditorBase::announceRefusedState()
{
    // The application tells of its own loads: the Options menu's and the saved one at start.
    auto* reporting = dynamic_cast<kx::StateLoadReporting*> (&processor);

    // These checks come before the reason is taken from the processor, so a reason is not used up
    // when there is no notice to show it in.
    if (refusedStateNotice == nullptr || reporting == nullptr || isStandalone)
        return;

    const auto reason = reporting->takeRefusalToAnnounce();

    if (reason.isEmpty())
        return;

    juce::Logger::writeToLog ("Warning: " + juce::String (refusedStateHeadline) + ": " + reason);
    // The reason arrives as a fragment and is made a sentence: "unknown format" becomes "Unknown
    // format." One character is handled too, since substring(1) is then empty.
    refusedStateNotice->setDetails (reason.substring (0, 1).toUpperCase() + reason.substring (1) + ".");
    refusedStateNotice->setVisible (true);
    refusedStateNotice->onWindowOpen();
    refusedStateNotice->toFront (true);
    // The notice is sized by the layout, which passes over hidden notices; it therefore has to be
    // visible before this call.
    resized();
}

// Called from the timer, so it must be cheap when there is nothing to say: an empty problem
// returns before any window is touched.
void KorvaneEditorBase::announceSettingsProblem()
{
    auto* settings = SettingsManager::getInstance();

    if (settingsNotice == nullptr || settings == nullptr)
        return;

    const auto problem = settings->takeSaveProblemToAnnounce();

    if (problem.isEmpty())
        return;

    juce::Logger::writeToLog ("Warning: " + problem);
    settingsNotice->setProblem (problem);
    settingsNotice->setVisible (true);
    settingsNotice->onWindowOpen();
    settingsNotice->toFront (true);

    // The settings page says it too, and may need more room for it; a relayout also keeps any
    // notice of damaged files above this one.
    refreshCurrentSettingsPage();
    resized();
}

// Sizes both notices to their text at the current width and centres whichever is visible. The
// height is capped at the editor's: text needing 450 in an editor 400 high gets 400. The inset is
// zero, so no room is kept for an overhanging quit button.
void KorvaneEditorBase::placeSettingsNotice()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float w = EditorPlacement::popupWidth (W, 0.6f, popupSideMargin, popupMaxWidth);

    for (auto* notice : { (WarningNotice*) settingsNotice.get(), refusedStateNotice.get() })
        if (notice != nullptr && notice->isVisible())
            placeFloat (notice, EditorPlacement::centredWithInset (W, H, w, juce::jmin (H, notice->heightFor (w)), 0.0f));
}

// Runs last in initEditor(). The main pop-ups are wired to a mode, while the delete, unsaved-take
// and trainer pop-ups are just added as children and get no handlers from this method.
void KorvaneEditorBase::addPracticeToolPopupWindows()
{
    if (isStandalone)
    {
        if (recordingPopup != nullptr)
            wirePopup (*recordingPopup, recording);
        if (infoPopup != nullptr)
            wirePopup (*infoPopup, recording);
        if (confirmDeletePopup != nullptr)
            addChildComponent (*confirmDeletePopup);
        if (unsavedTakePopup != nullptr)
            addChildComponent (*unsavedTakePopup);
        if (metronomePopup != nullptr)
            wirePopup (*metronomePopup, metronome);
        if (metronomeTrainerPopup != nullptr)
            addChildComponent (*metronomeTrainerPopup);

        addRecorderPopupWindow();
        addMetronomePopupWindow();
    }

    if (tunerPopup != nullptr)
    {
        wirePopup (*tunerPopup, tuner);
        // Copies the handlers that wirePopup() has just installed and calls them from wider ones
        // that also switch the tuner's processing. Wiring must come first: done afterwards, it
        // would replace the wider handlers and the tuner would stay idle.
        auto open = tunerPopup->onWindowOpen, close = tunerPopup->onWindowClose;
        tunerPopup->onWindowOpen = [this, open] { processor.tuner.isActive.exchange (true); open(); };
        tunerPopup->onWindowClose = [this, close] { processor.tuner.isActive.exchange (false); close(); };
        addTunerPopupWindow();
    }
}

//==============================================================================
void KorvaneEditorBase::resized()
{
    // A component without width gives no basis for a layout, and the size rules would work from
    // zero.
    if (getWidth() <= 0)
        return;

    // limitEditorSize() may set new bounds, and that runs this method again from inside the call.
    // Comparing bounds tells the outer run that the inner one has already placed everything. When
    // the bounds were acceptable they are unchanged, and the layout below runs here.
    const auto before = getBounds();
    limitEditorSize();

    if (getBounds() != before)
        return; // setSize ran the whole layout at the limited size

    placeComponents();
    placePopupComponents();
    placeBasePopupComponents();
    placeBurgerMenu();

    if (veil.isVisible())
        veil.setBoundsFloat (0.0f, 0.0f, (float) getWidth(), (float) getHeight());

    // The recorder and metronome are placed in the application alone; the tuner below belongs to
    // plug-ins as well.
    if (isStandalone)
    {
        placeRecordingButtons();
        placeRecordingPopup();
        placeMetronomeButton();
        placeMetronomePopup();
    }

    placeTunerButton();
    placeTunerPopup();
}

// Finds the display the editor is on. Before the editor has a window or parent its screen position
// means nothing, so the primary display is used. With no display at all the result is empty, and
// its zero height turns off the limit in limitedSize().
KorvaneEditorBase::DisplayDetails KorvaneEditorBase::findDisplayDetails() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isOnDesktop() || getParentComponent() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                                          : displays.getPrimaryDisplay();
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return {};

    return { display->userArea, display->scale };
}

void KorvaneEditorBase::limitEditorSize()
{
    auto* parent = getParentComponent();

    // Inside a host's window or the standalone window, the bounds given are the editor's area,
    // whatever their shape (a maximised window, a window manager's resize): the editor takes the
    // largest size of its shape there, centred on its backdrop, and asks for nothing. Asking back
    // would start a fight with a window manager that holds the window at its size.
    if (parent != nullptr && ! isAbletonLive)
    {
        // New bounds from outside are a new area; a layout the editor runs again by itself
        // (a panel switched, the display checked) keeps the area it was given.
        if (! placingInGivenArea && getBounds() != placedBounds)
            givenArea = getBounds();

        // A given area of 1000 x 600 at ratio 0.5 yields 1000 x 500 placed 50 lower, with
        // letterboxed set because 500 differs from 600.
        const auto fitted = EditorPlacement::fittedCentred (givenArea, aspectRatio);
        // Recorded before setBounds() below, so that a later layout at these bounds is recognised
        // as the editor's own placement and not taken for a new area. Otherwise the editor would
        // keep fitting itself into its own result and lose the area it was given.
        placedBounds = fitted;
        letterboxed = ! fitted.isEmpty() && (fitted.getWidth() != givenArea.getWidth() || fitted.getHeight() != givenArea.getHeight());
        updateBackdrop (*parent);

        if (! fitted.isEmpty() && fitted != getBounds())
        {
            // setBounds() runs resized() and this method again; the flag keeps that inner run from
            // overwriting givenArea. It fits the same area, finds its bounds already right and
            // goes on to the layout. The setter restores the flag on leaving the block.
            const juce::ScopedValueSetter<bool> placing (placingInGivenArea, true);
            setBounds (fitted);
        }

        return;
    }

    // Reached without a parent, or in a host where the editor sizes its own window. No bands are
    // shown here, because the editor's size is changed instead of being fitted into an area.
    letterboxed = false;
    const auto details = displayProvider ? displayProvider() : DisplayDetails {};
    const auto size = EditorPlacement::limitedSize (getWidth(), aspectRatio, details.userArea.getHeight(),
                                                    isAbletonLive && parent != nullptr, parent != nullptr ? parent->getHeight() : 0);

    // Setting the size it already has triggers no resize in JUCE, so the repeated call from the
    // inner run ends the chain. A zero side is ignored.
    if (size.x > 0 && size.y > 0)
        setSize (size.x, size.y);
}

// Covers the parent's bands beside a fitted editor with a plain component. The backdrop is a child
// of the parent, not of the editor, since it must reach beyond the editor's bounds.
void KorvaneEditorBase::updateBackdrop (juce::Component& parent)
{
    if (! letterboxed)
    {
        backdrop.setVisible (false);
        return;
    }

    // Added once per parent, at the bottom of its children; a move to another parent takes the
    // backdrop along. It lets mouse clicks through to the parent.
    if (backdrop.getParentComponent() != &parent)
    {
        backdrop.setInterceptsMouseClicks (false, false);
        parent.addChildComponent (backdrop, 0);
    }

    // Behind the editor and everything the parent shows over it.
    if (parent.getIndexOfChildComponent (&backdrop) != 0)
        backdrop.toBack();

    backdrop.setBounds (parent.getLocalBounds());
    backdrop.setVisible (true);
}

// Reacts when the display's user area in physical pixels changes, for instance 1440 x 900 at scale
// 2, which is 2880 x 1800. Unchanged values return early, so the relayout and repaint do not run
// at every check.
void KorvaneEditorBase::getDisplayDetailsUpdate()
{
    const auto details = displayProvider ? displayProvider() : DisplayDetails {};
    const juce::Point<int> physical ((int) (details.scale * details.userArea.getWidth()),
                                     (int) (details.scale * details.userArea.getHeight()));

    if (physical == lastPhysicalDisplaySize)
        return;

    lastPhysicalDisplaySize = physical;
    isRetina = details.scale > 1.0;
    setRetinaValueForAllComponents();

    if (! isRetina)
        setDisplayScaleForAllComponents();

    resized();
    repaint();
}

void KorvaneEditorBase::displayDetailsTimerCallback()
{
    refreshSettingsIfRequested();
    announceSettingsProblem();
    announceRefusedState();

    // The test reads the counter before raising it, so it passes on the fifteenth call after a
    // reset (counter 14), and the display is looked at on one call in fifteen.
    if (displayCheckCounter++ >= 14)
    {
        displayCheckCounter = 0;
        getDisplayDetailsUpdate();
    }
}

void KorvaneEditorBase::refreshSettingsIfRequested()
{
    // Reads and clears the request in one atomic step. A parameter change that arrives during the
    // refresh sets the flag again and is picked up on the next tick.
    if (settingsRefreshRequested.exchange (false))
        refreshCurrentSettingsPage();
}

void KorvaneEditorBase::parameterChanged (const juce::String& parameterID, float)
{
    // May run on the audio thread: no allocation, no lock, no message posted from here. The
    // editor's own timer picks the request up on the message thread; a destroyed editor has
    // removed itself as listener first, so nothing can reach a dead object.
    if (parameterID == dspQualityParameterId)
        settingsRefreshRequested.store (true);
}

// Passes the latest pitch to the tuner display, and does no pitch work while the pop-up is closed.
void KorvaneEditorBase::getTunerPitch()
{
    if (tunerPopup == nullptr || ! tunerPopup->isVisible())
        return;

    auto& t = processor.tuner;
    t.processPitchIfReady();
    const int hold = t.holdSamples.load();
    // Once silence has lasted the hold time, -1 is shown in place of a pitch: with a hold of 4800
    // samples, 4799 silent ones still show the last note and 4800 do not. A hold of zero turns
    // this off.
    showTunerNote (hold > 0 && t.silenceSamples.load() >= hold ? -1.0f : t.shownPitch.load());
}

bool KorvaneEditorBase::keyPressed (const juce::KeyPress& key)
{
    if (juce::AudioProcessorEditor::keyPressed (key))
        return true;

    // Escape closes what a click on the veil beside it closes (never a take's pop-up); with no
    // pop-up open the host gets it.
    if (key == juce::KeyPress::escapeKey)
    {
        if (! veil.isVisible())
            return false;

        onVeilClicked();
        return true;
    }

    // The description includes modifier keys, so a plain R matches, while Ctrl+R reads differently
    // and is left to the host.
    if (key.getTextDescription().toLowerCase() != "r")
        return false;

    // Only an editor with a recorder claims the key; elsewhere the host gets it.
    if (! isStandalone || startRecordingButton == nullptr || stopRecordingButton == nullptr)
        return false;

    // Start and stop take turns in one place, so the visible one tells which action the key means.
    if (startRecordingButton->isVisible())
        startRecordingButton->triggerClick();
    else
        stopRecordingButton->triggerClick();

    return true;
}

// The modes are bits of one mask, so several windows can be open at once and each is switched
// without disturbing the others.
void KorvaneEditorBase::setGuiMode (GuiMode mode, bool on)
{
    if (on)
        guiMode |= mode;
    else
        guiMode &= ~mode;
}

//==============================================================================
void KorvaneEditorBase::openPattern (GuiMode mode)
{
    // The bit is set even when the veil is already up. Without it, closing the window that raised
    // the veil would take the veil from under this one.
    guiMode |= mode;

    if (veil.isVisible())
        return;

    veil.setVisible (true);
    veil.setBoundsFloat (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    // Reached when the veil goes from hidden to shown, so opening a second window does not
    // announce a pop-up again; hideVeil() sends the matching false.
    onPopupOpenOrClose (true);
}

// Clears this window's bit and then leaves the decision to hideVeil(): with the tuner and about
// windows both open, closing one keeps the veil for the other.
void KorvaneEditorBase::closePattern (GuiMode mode)
{
    guiMode &= ~mode;
    hideVeil();
}

// Takes the veil down when no mode is left. It returns for a hidden veil, so closing twice does
// not report a second close.
void KorvaneEditorBase::hideVeil()
{
    if (guiMode != 0 || ! veil.isVisible())
        return;

    veil.setVisible (false);
    onPopupOpenOrClose (false);
}

// Makes the window a child if it is not one yet and replaces both of its handlers. Anything that
// extends the handlers must therefore do so after this call.
void KorvaneEditorBase::wirePopup (KXPopupWindow& window, GuiMode mode)
{
    if (window.getParentComponent() != this)
        addChildComponent (window);

    window.onWindowOpen = [this, mode] { openPattern (mode); };
    window.onWindowClose = [this, mode] { closePattern (mode); };
}

// For windows without a bit in guiMode. Opening raises the veil if needed; closing goes straight
// to hideVeil(), which keeps it for any window whose mode is still set.
void KorvaneEditorBase::wirePopupWithoutMode (KXPopupWindow& window)
{
    if (window.getParentComponent() != this)
        addChildComponent (window);

    window.onWindowOpen = [this]
    {
        if (veil.isVisible())
            return;
        veil.setVisible (true);
        veil.setBoundsFloat (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
        onPopupOpenOrClose (true);
    };
    window.onWindowClose = [this] { hideVeil(); };
}

// Closes a window that may be missing or already hidden, in which case its close handler does not
// run. That handler is called without a check, so a window passed here must have one by the time
// it can be visible.
void KorvaneEditorBase::hideAndClose (KXPopupWindow* window)
{
    if (window != nullptr && window->isVisible())
    {
        window->setVisible (false);
        window->onWindowClose();
    }
}

// Closes the windows one after the other. Each clears its own bit, so the veil stays up until the
// last open mode is gone and is then hidden by that window's close handler.
void KorvaneEditorBase::onVeilClicked()
{
    onVeilClickedExtra();

    if (isStandalone)
    {
        hideAndClose (metronomeTrainerPopup.get());
        hideAndClose (metronomePopup.get());
    }

    // The recording pop-ups hold a take that is not saved yet: a veil click never closes them.
    hideAndClose (tunerPopup.get());
    hideAndClose (aboutWindow.get());
    hideAndClose (tabbedSettingsWindow.get());
    hideAndClose (preferencesWindow.get());
    hideAndClose (settingsNotice.get());
    hideAndClose (refusedStateNotice.get());

    if (hasGateSettings)
        closeGateSettingsWindow();
}

void KorvaneEditorBase::closeGateSettingsWindow()
{
    hideAndClose (gateSettingsWindow.get());
}

void KorvaneEditorBase::showBurgerDropDownMenu()
{
    if (burgerMenu == nullptr || burgerMenu->isVisible())
        return;

    // Made visible first, since placeBurgerMenu() ignores a hidden menu. The menu sets no mode and
    // raises no veil.
    burgerMenu->setVisible (true);
    placeBurgerMenu();
}

void KorvaneEditorBase::hideBurgerDropDownMenu()
{
    if (burgerMenu != nullptr && burgerMenu->isVisible())
        burgerMenu->setVisible (false);
}

void KorvaneEditorBase::openStandaloneSettingsWindow()
{
    if (tabbedSettingsWindow == nullptr)
        return;

    openPattern (standaloneSettings);
    // Refreshed before the window is placed, because its height depends on what the page has to
    // show, including a problem with saving.
    refreshCurrentSettingsPage();
    tabbedSettingsWindow->setVisible (true);
    tabbedSettingsWindow->onWindowOpen();
    tabbedSettingsWindow->toFront (true);
    placeBasePopupComponents();

    // Opened from the window's menu, the keyboard may be elsewhere: Escape must reach it here.
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void KorvaneEditorBase::openPreferencesWindow()
{
    if (preferencesWindow == nullptr)
        return;

    openPattern (preferences);
    refreshCurrentSettingsPage();
    // The hook runs after the page holds current values and before the window appears, so its
    // changes are part of what is first seen.
    onSettingsOpenExtra();
    preferencesWindow->setVisible (true);
    preferencesWindow->onWindowOpen();
    placeBasePopupComponents();
    updatePreferencesWindowBounds();
}

void KorvaneEditorBase::openGateSettingsWindow()
{
    if (gateSettingsWindow == nullptr)
        return;

    openPattern (gateSettings);
    // The controls take their enabled state from the current parameters before the window is
    // shown, so it does not open with an outdated look.
    refreshGateWindowEnableState();
    gateSettingsWindow->setVisible (true);
    gateSettingsWindow->onWindowOpen();
    placeBasePopupComponents();
}

//==============================================================================
void KorvaneEditorBase::placeFloat (juce::Component* component, juce::Rectangle<float> bounds)
{
    // Null is accepted so that callers can pass the pointer of an optional part without asking
    // whether it was created.
    if (component == nullptr)
        return;

    // Components that can hold fractional bounds get them unrounded. Others get the smallest
    // whole-pixel rectangle around them: x 10.3 with width 50 becomes x 10 with width 51, so
    // nothing is cut off.
    if (auto* positioner = dynamic_cast<FloatPrecisionPositioner*> (component))
        positioner->setBoundsFloat (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    else
        component->setBounds (bounds.getSmallestIntegerContainer());
}

// Stores the room for the quit button in the window itself, the same amount on both sides. Callers
// read it back for centredWithInset(), so this must run first at the current editor height.
void KorvaneEditorBase::applyQuitButtonInset (KXPopupWindow& window) const
{
    const float s = EditorPlacement::quitButtonInset ((float) getHeight(), window.quitButtonOverhang, window.quitButtonOffset);
    window.quitButtonInset = { s, s };
}

// The height follows one of two rules: a positive heightOverEditorHeight wins, otherwise
// heightOverWidth applies to the computed width. At H 600 a value of 0.67 gives 402, while a ratio
// of 0.28 at width 800 gives 224.
void KorvaneEditorBase::showPopupCentred (KXPopupWindow& window, float fraction, float heightOverWidth, float heightOverEditorHeight)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float w = EditorPlacement::popupWidth (W, fraction, popupSideMargin, popupMaxWidth);
    const float h = heightOverEditorHeight > 0.0f ? heightOverEditorHeight * H : heightOverWidth * w;
    applyQuitButtonInset (window);
    placeFloat (&window, EditorPlacement::centredWithInset (W, H, w, h, window.quitButtonInset.top));
}

// Lays out the base windows that are visible and skips the others, so the open methods call it
// after showing their window.
void KorvaneEditorBase::placeBasePopupComponents()
{
    if (aboutWindow != nullptr && aboutWindow->isVisible())
        showPopupCentred (*aboutWindow, 0.69f, 0.0f, 0.67f);

    if (tabbedSettingsWindow != nullptr)
    {
        if (tabbedSettingsWindow->isVisible())
        {
            auto heightOverWidth = KXTabbedSettingsWindow::usualHeightOverWidth;

            if (auto* tabbed = dynamic_cast<KXTabbedSettingsWindow*> (tabbedSettingsWindow.get()))
            {
                applyQuitButtonInset (*tabbed);
                // The width asked about here must be the one showPopupCentred() uses below, so the
                // 0.75 in both calls has to change together; otherwise the height would be worked
                // out for a different line width.
                heightOverWidth = tabbed->heightOverWidthFor (EditorPlacement::popupWidth ((float) getWidth(), 0.75f, popupSideMargin, popupMaxWidth));
            }

            showPopupCentred (*tabbedSettingsWindow, 0.75f, heightOverWidth, 0.0f);
        }
    }
    else
    {
        updatePreferencesWindowBounds();
    }

    placeSettingsNotice();

    if (hasGateSettings && gateSettingsWindow != nullptr && gateSettingsWindow->isVisible())
    {
        showPopupCentred (*gateSettingsWindow, 0.84f, 0.28f, 0.0f);

        // The wrapper is told the same ratio the window was just placed with; the two 0.28 values
        // belong together.
        if (auto* wrapper = dynamic_cast<PopupWrapper*> (gateSettingsWindow.get()))
            wrapper->contentHeightRatio = 0.28f;
    }
}

// The window's height is the sum of its sections and any save problem, so it has to be computed
// again when the page's content changes as well as on a resize.
void KorvaneEditorBase::updatePreferencesWindowBounds()
{
    if (preferencesWindow == nullptr || ! preferencesWindow->isVisible())
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    const float w = EditorPlacement::popupWidth (W, 0.6f, popupSideMargin, popupMaxWidth);
    auto ch = EditorPlacement::preferencesContentHeight (w, getPreferencesSectionRows());

    // Settings that are not being saved are said below the sections, whole.
    if (auto* page = getCurrentSettingsPage())
        ch += page->getSaveProblemHeight (w);

    applyQuitButtonInset (*preferencesWindow);
    placeFloat (preferencesWindow.get(), EditorPlacement::centredWithInset (W, H, w, ch, preferencesWindow->quitButtonInset.top));

    // The ratio includes the text added above and leaves out the inset, so it describes the
    // content area alone.
    if (auto* wrapper = dynamic_cast<PopupWrapper*> (preferencesWindow.get()))
        wrapper->contentHeightRatio = ch / w;
}

void KorvaneEditorBase::placeBurgerMenu()
{
    if (burgerMenu == nullptr || ! burgerMenu->isVisible())
        return;

    placeFloat (burgerMenu.get(), EditorPlacement::burgerMenu ((float) getWidth(), (float) getHeight(), getBurgerMenuItemCount(),
                                                              menuWidthFactor, menuRowFactor, menuTopFactor));
}

void KorvaneEditorBase::placeRecordingButtons()
{
    const auto b = EditorPlacement::recordingButtons ((float) getWidth(), (float) getHeight(), getButtonCenterY());
    placeFloat (startRecordingButton.get(), b.start);
    placeFloat (stopRecordingButton.get(), b.stop);
    placeFloat (recordingFolderButton.get(), b.folder);
    placeFloat (recordingIndicator.get(), b.indicator);
}

// The three secondary pop-ups share one rectangle, slightly smaller than the recording pop-up. All
// are placed even while hidden, so their bounds are right when they are shown.
void KorvaneEditorBase::placeRecordingPopup()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    placeFloat (recordingPopup.get(), EditorPlacement::recordingPopup (W, H));
    placeFloat (confirmDeletePopup.get(), EditorPlacement::recordingSecondaryPopup (W, H));
    placeFloat (unsavedTakePopup.get(), EditorPlacement::recordingSecondaryPopup (W, H));
    placeFloat (infoPopup.get(), EditorPlacement::recordingSecondaryPopup (W, H));
}

void KorvaneEditorBase::placeMetronomeButton()
{
    placeFloat (metronomeButton.get(), EditorPlacement::metronomeButton ((float) getWidth(), (float) getHeight(), getButtonCenterY()));
}

void KorvaneEditorBase::placeMetronomePopup()
{
    const float W = (float) getWidth(), H = (float) getHeight();

    if (metronomePopup != nullptr)
    {
        const auto size = EditorPlacement::metronomePopupSize (W);
        // The inset is refreshed before it is read in the next line; an old one would belong to a
        // previous editor height.
        applyQuitButtonInset (*metronomePopup);
        placeFloat (metronomePopup.get(), EditorPlacement::centredWithInset (W, H, size.x, size.y, metronomePopup->quitButtonInset.top));
    }

    placeFloat (metronomeTrainerPopup.get(), EditorPlacement::metronomeTrainerPopup (W, H));
}

void KorvaneEditorBase::placeTunerButton()
{
    placeFloat (tunerButton.get(), EditorPlacement::tunerButton ((float) getWidth(), (float) getHeight(), getButtonCenterY()));
}

// Placed on each full layout whether visible or not, so that opening the tuner needs no placement
// of its own.
void KorvaneEditorBase::placeTunerPopup()
{
    if (tunerPopup == nullptr)
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    const auto size = EditorPlacement::tunerPopupSize (W);
    applyQuitButtonInset (*tunerPopup);
    placeFloat (tunerPopup.get(), EditorPlacement::centredWithInset (W, H, size.x, size.y, tunerPopup->quitButtonInset.top));
}

//==============================================================================
juce::File KorvaneEditorBase::getManualFile()
{
    // The manual ships where the skin archive does: Contents/Resources of the plug-in bundle, and
    // beside the standalone application's program.
    const auto code = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // From Contents/x86_64-linux/plugin.so the parent is x86_64-linux and its sibling is
    // Contents/Resources.
    const auto bundled = code.getParentDirectory().getSiblingFile ("Resources").getChildFile (manualFileName);

    // The fallback path is returned without a check. If the file is missing there too, the
    // launcher refuses it and names this path in the pop-up.
    return bundled.existsAsFile() ? bundled : code.getSiblingFile (manualFileName);
}

void KorvaneEditorBase::openManual()
{
    launcher.openFile (getManualFile());
}

juce::String KorvaneEditorBase::getProductsPageUrl() const
{
    return productsPageAddress + productsQuery + productId;
}

void KorvaneEditorBase::goToProductsSite()
{
    const auto url = getProductsPageUrl();

    launcher.openWebAddress (url);
}

void KorvaneEditorBase::openRecordingFolder()
{
    // Without settings the folder is an empty string, which the launcher refuses like a missing
    // folder, so the user still gets a message.
    auto* settings = SettingsManager::getInstance();
    const auto folder = settings != nullptr ? settings->getStringSettingFor (REC_FOLDER_DIR) : juce::String();

    // The setting comes from a file anyone can edit: only an existing folder is opened, and the
    // launcher hands it over as one argument.
    launcher.openDirectory (folder);
}
