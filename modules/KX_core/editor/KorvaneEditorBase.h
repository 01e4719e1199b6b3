#pragma once

#include "KX_core/editor/EditorPlacement.h"
#include "KX_core/gate_window/KXGateSettingsComponent.h"
#include "KX_core/settings_windows/KXSettingsComponent.h"
#include "KX_core/settings_windows/KXTabbedSettingsWindow.h"
#include "KX_core/settings_windows/SettingsNotSavedNotice.h"
#include "KX_core/editor/ExternalLauncher.h"
#include "KX_core/editor/WebsiteNewsManager.h"
#include "KX_core/gui_state/GuiStateListener.h"
#include "KX_core/metronome/MetronomeManager.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/popups/OpalineBackgroundVeil.h"
#include "KX_core/processor/KorvaneProcessorBase.h"
#include "KX_core/recorder/RecordingManager.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/tuner_display/TunerComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

/** The maker's editor base. It fixes the order in which an editor is built (initEditor, a
    sequence of virtual steps) and laid out (resized), keeps the window within its size rules,
    follows the display's scale, feeds the tuner display, keeps track of open pop-ups with the
    dimming veil behind them and places the base pop-ups, the menu and the practice tools.

    The practice tools and windows (tuner, metronome, recorder, menu, about, settings and gate
    windows) live in the slots below; an editor without a tool leaves its slot empty and every
    step skips it. Message thread only, except parameterChanged. */
class KorvaneEditorBase : public juce::AudioProcessorEditor,
                          public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Bits of the pop-ups that are open. */
    enum GuiMode : int
    {
        tuner = 0x01,
        standaloneSettings = 0x02,
        preferences = 0x04,
        gateSettings = 0x08,
        about = 0x20,
        recording = 0x40,
        metronome = 0x80
    };

    /** The display an editor is on: user area (the screen less panels and docks) and scale. */
    struct DisplayDetails
    {
        juce::Rectangle<int> userArea;
        double scale = 1.0;
    };

    static const juce::String dspQualityParameterId;
    static const juce::String productId;
    static const juce::String productsQuery;
    /** The user manual's file name, in the bundle's resources or beside the program. */
    static const juce::String manualFileName;

    KorvaneEditorBase (KorvaneProcessorBase& processor, juce::AudioProcessorValueTreeState& state, bool hasGateSettings,
                       bool showDspQualityOption);
    ~KorvaneEditorBase() override;

    //==============================================================================
    /** The start-up sequence; the family layer calls it once its own members exist. */
    void initEditor();

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Any thread (the audio thread during automation): only raises a flag for the message thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void limitEditorSize();
    /** True while the editor shows inside an area of another shape (a maximised window): it is
        centred there on its backdrop, and its size is not one to remember for the next opening. */
    bool isLetterboxed() const noexcept { return letterboxed; }
    /** The colour of the bands around an editor centred in an area of another shape. */
    virtual juce::Colour getBackdropColour() const { return juce::Colours::black; }
    void getDisplayDetailsUpdate();
    /** Called on every tick of the editor's timer: the display check every 15th call, and the
        settings refresh that a "DSP-Quality" change asked for. */
    void displayDetailsTimerCallback();
    void getTunerPitch();
    /** Standalone only: fills the audio input and output tab; the family timer runs it once. */
    virtual void setupStandaloneSettingWindow() {}

    void setGuiMode (GuiMode mode, bool on);
    int getGuiMode() const noexcept { return guiMode; }

    //==============================================================================
    // Pop-up modes and the veil.
    /** Sets the bit and shows the veil unless it is already shown. */
    void openPattern (GuiMode mode);
    /** Clears the bit, then hides the veil when no bit is left. */
    void closePattern (GuiMode mode);
    /** Makes window a hidden child whose open and close callbacks set and clear mode. */
    void wirePopup (KXPopupWindow& window, GuiMode mode);
    /** Makes window a hidden child that shows the veil without a bit (information pop-ups). */
    void wirePopupWithoutMode (KXPopupWindow& window);
    void onVeilClicked();
    void openStandaloneSettingsWindow();
    void openPreferencesWindow();
    void placeBasePopupComponents();
    void updatePreferencesWindowBounds();
    void showPopupCentred (KXPopupWindow& window, float fraction, float heightOverWidth, float heightOverEditorHeight);
    void openAboutWindow();

    /** The first time in the session that settings cannot be saved, says where and why in a
        notice over the editor (the editor's timer asks on every tick). */
    void announceSettingsProblem();
    void placeSettingsNotice();

    /** Once for each state a host handed over and the processor refused: that the project's
        saved sound could not be read, and why, in a notice over the editor (asked on every tick
        of the editor's timer, so also when the editor opens after the load). */
    void announceRefusedState();

    /** The page the settings window shows (the tabbed window's when standalone, else the preferences window's). */
    KXSettingsComponent* getCurrentSettingsPage() const;
    KXGateSettingsComponent* getGateSettingsComponent() const;
    /** The standalone window's "Input / Output" page, for the application to set up with its
        device manager and feedback-protection value; none in a plug-in. */
    KXStandaloneInOutSettingsComponent* getStandaloneInOutPage() const;

    /** The audio device stopped under a running take: it ends as if the player had stopped it, so
        what was recorded is offered for saving. True when a take ended and is kept (one that
        holds nothing is thrown away, and the player told). */
    bool endTakeBecauseTheDeviceStopped();

    //==============================================================================
    // What the settings pages' rows do (the same on the tabbed page and the preferences page).
    void setMonoStatus (bool mono);
    void setUltraQualityStatus (bool high);
    /** The three process-wide value pop-up switches. */
    static void setValuePopupsStatus (bool shown);

    //==============================================================================
    // Links out.
    void openManual();
    void openRecordingFolder();

    //==============================================================================
    // A take that is not saved yet (standalone application).
    /** A take is running, or stopped and neither saved nor discarded. */
    bool hasUnsavedTake() const;
    /** Before something ends the take (a reset, a loaded state, quitting): runs proceed at once
        when there is no unsaved take; otherwise a running take stops and the player is asked to
        save it, discard it or cancel (a take that stops holding nothing is none: proceed runs). proceed runs later, from the message loop, once the take
        is saved or discarded, and never after a cancel or a failed save. */
    void askBeforeEndingTake (std::function<void()> proceed);
    static juce::File getManualFile();
    juce::String getProductsPageUrl() const;

    //==============================================================================
    // Virtual steps, in the order of the start-up sequence and the layout.
    virtual float getButtonCenterY() const { return 0.946f * (float) getHeight(); }
    virtual void placeBurgerMenu();
    virtual void connectComponents() {}
    virtual void setLambdas() {}
    virtual void onPopupOpenOrClose (bool opened) {}
    virtual void onVeilClickedExtra() {}
    virtual void addAlwaysVisibleComponents() {}
    virtual void addHiddenComponents() {}
    virtual void addAlwaysVisibleComponentsOnTop() {}
    virtual void addPopupComponents() {}
    virtual void placeComponents() {}
    virtual void placePopupComponents() {}
    virtual void getUIState() {}
    virtual void hideVeil();
    virtual void placeRecordingButtons();
    virtual void placeRecordingPopup();
    virtual void placeMetronomeButton();
    virtual void placeMetronomePopup();
    virtual void placeTunerButton();
    virtual void placeTunerPopup();
    virtual void showBurgerDropDownMenu();
    virtual void hideBurgerDropDownMenu();
    virtual void openGateSettingsWindow();
    virtual void closeGateSettingsWindow();
    virtual void onSettingsOpenExtra() {}
    virtual void goToProductsSite();
    virtual void setWebsiteNewsUpdateIndicator (bool visible) {}
    virtual void setRetinaValueForAllComponents() {}
    virtual void setDisplayScaleForAllComponents() {}
    virtual void setBitmapSizeAndOffset() {}

    // Hooks the practice-tool and settings windows fill in.
    /** Brings the open settings page (tabbed page when standalone, else preferences) up to date. */
    virtual void refreshCurrentSettingsPage();
    /** Hands the tuner display a pitch in Hz, or -1 for none. */
    virtual void showTunerNote (float pitch);
    /** The display inside the tuner pop-up; null when the slot holds another pop-up. */
    TunerComponent* getTunerDisplay() const;
    /** The smoothing times (seconds) of the tuner display's lamps. */
    void applyTunerDisplayBallistics (float rise, float fall, float release);
    /** Rows per section of the preferences window's page, for its height. */
    virtual std::vector<int> getPreferencesSectionRows() const;
    /** Items of the burger menu, for its height. */
    virtual int getBurgerMenuItemCount() const { return burgerMenuItems; }
    /** Runs the gate window's enable-state step before it opens. */
    virtual void refreshGateWindowEnableState();

    //==============================================================================
    KorvaneProcessorBase& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const bool isStandalone;
    bool isAbletonLive = false;
    float aspectRatio = 0.5f;

    GuiStateListener::CallbackMap coreGuiStateFunctions;
    std::unique_ptr<GuiStateListener> guiStateUpdateFunctions;

    OpalineBackgroundVeil veil;

    // Practice tools: the recorder and the metronome exist only in the standalone application.
    // The managers exist in every host; only the standalone application gives them engines.
    RecordingManager recordingManager;
    MetronomeManager metronomeManager;
    std::unique_ptr<juce::Button> startRecordingButton, stopRecordingButton, recordingFolderButton;
    std::unique_ptr<juce::Component> recordingIndicator, metronomeButton, tunerButton;
    std::unique_ptr<KXPopupWindow> recordingPopup, confirmDeletePopup, infoPopup, unsavedTakePopup;
    std::unique_ptr<KXPopupWindow> metronomePopup, metronomeTrainerPopup, tunerPopup;

    const bool hasGateSettings;
    const bool showDspQualityOption;

    // Windows of the menu: the tabbed settings window is used only when standalone, the
    // preferences window only in a plug-in host.
    std::unique_ptr<juce::Component> burgerMenu;
    std::unique_ptr<KXPopupWindow> aboutWindow, tabbedSettingsWindow, preferencesWindow, gateSettingsWindow;
    /** In every editor, standalone or plug-in: settings that cannot be saved are said in it. */
    std::unique_ptr<SettingsNotSavedNotice> settingsNotice;
    static constexpr const char* refusedStateHeadline = "This project's saved sound could not be read";
    /** In a plug-in: a project's saved state that was refused is said in it. */
    std::unique_ptr<WarningNotice> refusedStateNotice;

    std::shared_ptr<WebsiteNewsManager> newsManager;
    juce::Point<int> lastPhysicalDisplaySize;
    int displayCheckCounter = 0;
    bool isRetina = true;
    juce::SharedResourcePointer<KXFonts> fonts;
    float menuWidthFactor = 0.34336f, menuRowFactor = 1.0f, menuTopFactor = 0.05f;
    int guiMode = 0;
    float popupMaxWidth = 800.0f;
    float popupSideMargin = 0.1f;
    int burgerMenuItems = 5;

    /** The maker's products page (a placeholder under a domain reserved for examples; the product
        may set its own); opened only when it is a well-formed http(s) address. */
    juce::String productsPageAddress { "https://www.example.com/products" };

    kx::ExternalLauncher launcher;
    /** The display under the editor; tests replace it. */
    std::function<DisplayDetails()> displayProvider;
    float lastTunerNote = -1.0f;
    /** What waits for the unsaved take to be saved or discarded. */
    std::function<void()> afterTakeSettled;

protected:
    /** Float bounds for a float-precision component, the enclosing integer bounds otherwise. */
    static void placeFloat (juce::Component* component, juce::Rectangle<float> bounds);
    static void hideAndClose (KXPopupWindow* window);
    DisplayDetails findDisplayDetails() const;
    void setBaseLambdas();
    void addBasePopupComponents();
    void addPracticeToolComponents();
    void addPracticeToolPopupWindows();
    void applyQuitButtonInset (KXPopupWindow& window) const;
    /** Creates the tuner's toolbar button and pop-up (hidden) in their slots. */
    void createTunerComponents();
    /** Names the tuner button and makes its click open the pop-up. */
    void addTunerComponents();
    /** The tuner pop-up's open and close steps and the display's hooks to the engine. */
    void addTunerPopupWindow();

    /** Standalone: the recorder's buttons, dot and pop-ups in their slots, and its engine. */
    void createRecorderComponents();
    /** Accessibility texts and click actions of the recorder's buttons (slots already wired keep theirs). */
    void addRecorderComponents();
    /** The recording pop-ups' callbacks. */
    void addRecorderPopupWindow();
    void startRecordingClicked();
    void stopRecordingClicked();
    void saveRecordingClicked (const juce::String& name);
    /** Closes the recording pop-up once its take is saved or gone, and runs what waited for that. */
    void takeSettled();
    /** Shows the recording pop-up for a take an earlier run left unsaved. */
    void offerLeftTake();
    /** Shows a recorder message in the information pop-up, over any recording pop-up. */
    void showRecordingMessage (const juce::String& message);

    /** Standalone: the metronome's toolbar button and pop-ups in their slots, and its engine. */
    void createMetronomeComponents();
    void addMetronomeComponents();
    void addMetronomePopupWindow();

private:
    /** Fills the parent behind the editor, so the bands around a centred editor show the
        editor's own colour instead of whatever the host or window leaves there. */
    struct Backdrop : juce::Component
    {
        explicit Backdrop (const KorvaneEditorBase& e) : editor (e) {}
        void paint (juce::Graphics& g) override { g.fillAll (editor.getBackdropColour()); }
        const KorvaneEditorBase& editor;
    };

    void updateBackdrop (juce::Component& parent);
    void refreshSettingsIfRequested();
    /** The menu, the about window, the settings window and the gate window, with their actions. */
    void createMenuAndWindows();
    void wireSettingsPage (KXSettingsComponent& page);

    std::atomic<bool> settingsRefreshRequested { false };
    Backdrop backdrop { *this };
    juce::Rectangle<int> givenArea, placedBounds;
    bool placingInGivenArea = false, letterboxed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneEditorBase)
};
