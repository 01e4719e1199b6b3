// The metronome's part of the editor base (standalone application only): the toolbar button, the
// metronome and speed-trainer pop-ups, and their hooks to the engine through the 60 Hz bridge.
// Every handler calls the engine and writes the engine's answer back into the widgets.
#include "KX_core/editor/KorvaneEditorBase.h"

#include "KX_core/metronome_popups/MetronomePopupWindow.h"
#include "KX_core/metronome_popups/MetronomeTrainerPopupWindow.h"

namespace
{
/** Shows the engine's choice on a note or sound button, redrawing only when it changed. */
template <typename IconButton>
void showIcon (IconButton& button, int index)
{
    // An index equal to the one the button already holds leaves its icon unbuilt, so this helper
    // suits later changes only. The first fill in addMetronomePopupWindow sets iconIndex and calls
    // resetIcon directly.
    if (index == button.iconIndex)
        return;
    button.iconIndex = index;
    button.resetIcon();
    button.repaint();
}
} // namespace

// Must run before the two add methods: they cast these members and return without wiring anything
// when one is still null. The bridge also needs its pointer to the processor's metronome before
// addMetronomePopupWindow reads the engine's state through it.
void KorvaneEditorBase::createMetronomeComponents()
{
    metronomeButton = std::make_unique<MetronomeAnimatedIconButton>();
    metronomePopup = std::make_unique<MetronomePopupWindow>();
    metronomeTrainerPopup = std::make_unique<MetronomeTrainerPopupWindow>();
    metronomeManager.setMetronome (&processor.metronome);
}

void KorvaneEditorBase::addMetronomeComponents()
{
    auto* button = dynamic_cast<MetronomeAnimatedIconButton*> (metronomeButton.get());
    auto* popup = dynamic_cast<MetronomePopupWindow*> (metronomePopup.get());

    if (button == nullptr || popup == nullptr)
        return;

    (*juce::SharedResourcePointer<KXComponentNames>())[KXComponentNames::metronome].applyTo (*button);

    // The hook is looked up at click time, not copied here, so addMetronomePopupWindow may fill
    // onWindowOpen after this method has run.
    button->onClick = [this, popup] {
        popup->setVisible (true);
        popup->toFront (true);
        popup->onWindowOpen();
    };

    // Starts or stops without opening the pop-up. The pop-up's play and pause buttons are swapped
    // here too, so that it agrees with the engine whether it is open now or opened later.
    button->onRightClick = [this, button, popup] {
        if (metronomeManager.getIsMetronomePlaying())
        {
            metronomeManager.stopMetronome();
            button->isPlaying = false;
            // The beat handler flips this flag, so clearing it on a stop makes the first beat of
            // the next run turn it to true.
            button->beatToggle = false;
            popup->playButton.setVisible (true);
            popup->pauseButton.setVisible (false);
            popup->dotsComponent.setNoActiveDot();
        }
        else
        {
            metronomeManager.startMetronome();
            button->isPlaying = true;
            popup->playButton.setVisible (false);
            popup->pauseButton.setVisible (true);
        }
        button->repaint();
    };
}

// Sets the hooks first, then copies the engine's state into the widgets. Slider values go out as
// asynchronous notifications, which arrive from the message loop once the hooks are in place.
void KorvaneEditorBase::addMetronomePopupWindow()
{
    auto* button = dynamic_cast<MetronomeAnimatedIconButton*> (metronomeButton.get());
    auto* popup = dynamic_cast<MetronomePopupWindow*> (metronomePopup.get());
    auto* trainer = dynamic_cast<MetronomeTrainerPopupWindow*> (metronomeTrainerPopup.get());

    if (button == nullptr || popup == nullptr || trainer == nullptr)
        return;

    // The lambdas that capture this reference are bound to the editor's member itself, not to the
    // local name, so they stay valid after this method returns for as long as the editor lives.
    auto& bridge = metronomeManager;

    // The visibility test lets any handler call this freely: the close hook, which can move the
    // keyboard focus, runs only if the trainer was really open.
    const auto closeTrainer = [trainer] {
        if (trainer->isVisible())
        {
            trainer->setVisible (false);
            trainer->onWindowClose();
        }
    };

    popup->onWindowOpen = [this, popup] {
        openPattern (metronome);
        popup->grabKeyboardFocus();
    };
    // The editor takes the keyboard focus last, because closing the trainer runs a hook that may
    // give the focus back to this pop-up.
    popup->onWindowClose = [this, popup, closeTrainer] {
        closePattern (metronome);
        if (popup->volumeSlider.isVisible())
            popup->closeVolumeSlider();
        closeTrainer();
        grabKeyboardFocus();
    };

    popup->tapTempoButtonClicked = [&bridge] { bridge.clickTapTempo(); };

    // The index is checked before the cast to size_t, where a negative number would become a huge
    // one.
    popup->accentDotClicked = [&bridge, popup] (int n) {
        if (n < 0 || n >= MetronomePopupDotsComponent::maxDots)
            return;
        bridge.switchDotAccent (n);
        auto* dot = popup->dotsComponent.dots[(size_t) n];
        dot->isAccented = bridge.getDotAccent (n);
        dot->repaint();
    };

    popup->noteButtonClicked = [&bridge, popup, closeTrainer] {
        closeTrainer();
        bridge.switchNotesValue();
        showIcon (popup->noteButton, bridge.getNotesValue());
    };

    popup->trainerButtonClicked = [trainer] {
        if (trainer->isVisible())
        {
            trainer->setVisible (false);
            trainer->onWindowClose();
        }
        else
        {
            trainer->setVisible (true);
            trainer->toFront (true);
            trainer->onWindowOpen();
        }
    };

    popup->soundButtonClicked = [&bridge, popup, closeTrainer] {
        closeTrainer();
        bridge.switchChosenSound();
        showIcon (popup->soundButton, bridge.getChosenSound());
    };

    popup->volumeButtonClicked = closeTrainer;
    popup->backgroundClicked = closeTrainer;

    popup->beatsButtonClicked = [&bridge, popup] (int n) {
        bridge.setNumberOfBeats (n);
        popup->numberOfBeats = bridge.getNumberOfBeats();
        // Only the number of dots is limited to the pop-up's range; numberOfBeats keeps the
        // engine's answer as it is.
        popup->dotsComponent.numberOfDots = juce::jlimit (MetronomePopupWindow::minimumBeats, MetronomePopupWindow::maximumBeats,
                                                          popup->numberOfBeats);
        popup->dotsComponent.refreshDotsVisibility();
        popup->refreshBeatsButtons();
    };

    // Stops an echo: if the engine moves from 120 to 125, onBpmUpdate sets the fader to 125, and a
    // notification coming back with 125 equals getBpm() and changes nothing.
    popup->bpmSliderValueChanged = [&bridge] (int bpm) {
        if (bpm != bridge.getBpm())
            bridge.setBpm (bpm);
    };
    popup->volumeValueChanged = [&bridge] (float db) { bridge.setGainValue (db); };

    popup->playButtonClicked = [&bridge, button] {
        bridge.startMetronome();
        button->isPlaying = true;
        button->repaint();
    };
    popup->pauseButtonClicked = [&bridge, button] {
        bridge.stopMetronome();
        button->isPlaying = false;
        button->beatToggle = false;
        button->repaint();
    };

    // Accented and plain clicks share this handler, so both move the active dot and flip the
    // button's picture; after an even number of beats beatToggle is back where it began.
    const auto onBeat = [popup, button] (int beat) {
        popup->dotsComponent.activeDot = beat;
        popup->dotsComponent.resetActiveDots();
        button->beatToggle = ! button->beatToggle;
        button->repaint();
    };
    bridge.onMetronomeClick = onBeat;
    bridge.onMetronomeClickAccent = onBeat;
    bridge.onBpmUpdate = [popup] (int bpm) { popup->bpmFader.setValue (bpm, juce::sendNotificationAsync); };

    // The pop-up's quit button is hidden while the trainer is open and only the trainer's close
    // hook shows it again, so whoever hides the trainer must call onWindowClose as well.
    trainer->onWindowOpen = [popup] {
        if (auto* quit = popup->getQuitButton())
            quit->setVisible (false);
    };
    trainer->onWindowClose = [popup] {
        popup->trainerButton.isLit = false;
        popup->trainerButton.resetIcon();
        popup->trainerButton.repaint();
        if (auto* quit = popup->getQuitButton())
            quit->setVisible (true);
        // When the pop-up was hidden before the trainer closed, it must not take the focus: JUCE
        // expects a component to be showing when it grabs it.
        if (popup->isShowing())
            popup->grabKeyboardFocus();
    };
    // The tick is set from the engine's answer without a notification, so that setting it does not
    // call this handler again.
    trainer->isOnValueChanged = [&bridge, popup, trainer] (bool on) {
        bridge.setTrainerIsOn (on);
        trainer->enableTick.setToggleState (bridge.getTrainerIsOn(), juce::dontSendNotification);
        trainer->refreshLook();
        popup->trainerButton.trainerEnabled = bridge.getTrainerIsOn();
        popup->trainerButton.resetIcon();
        popup->trainerButton.repaint();
    };
    // The slider is moved to the value the engine accepted. If a requested 9 became 8, the slider
    // goes to 8, and a further request for 8 leaves it unchanged, which ends the exchange.
    trainer->jumpValueChanged = [&bridge, trainer] (int n) {
        bridge.setTrainerJumpValue (n);
        trainer->jumpSlider.setValue (bridge.getTrainerJumpValue(), juce::sendNotificationAsync);
    };
    trainer->intervalValueChanged = [&bridge, trainer] (int n) {
        bridge.setTrainerIntervalValue (n);
        trainer->intervalSlider.setValue (bridge.getTrainerIntervalValue(), juce::sendNotificationAsync);
    };

    // Filled from the engine, which outlives every editor: a reopened window shows the metronome
    // as it is, tempo, trainer and play state included.
    auto& dots = popup->dotsComponent;
    // Covers the hidden dots as well, because a later change of the number of beats shows more
    // dots without reading their accents again.
    for (int i = 0; i < MetronomePopupDotsComponent::maxDots; ++i)
    {
        dots.dots[(size_t) i]->isAccented = bridge.getDotAccent (i);
        dots.dots[(size_t) i]->repaint();
    }

    popup->noteButton.iconIndex = bridge.getNotesValue();
    popup->noteButton.resetIcon();
    popup->soundButton.iconIndex = bridge.getChosenSound();
    popup->soundButton.resetIcon();

    popup->numberOfBeats = bridge.getNumberOfBeats();
    dots.numberOfDots = juce::jlimit (MetronomePopupWindow::minimumBeats, MetronomePopupWindow::maximumBeats, popup->numberOfBeats);
    dots.refreshDotsVisibility();
    popup->refreshBeatsButtons();

    popup->volumeSlider.setValue (bridge.getGainValue(), juce::sendNotificationAsync);
    trainer->jumpSlider.setValue (bridge.getTrainerJumpValue(), juce::sendNotificationAsync);
    trainer->intervalSlider.setValue (bridge.getTrainerIntervalValue(), juce::sendNotificationAsync);

    // A tempo outside the pop-up's range is shown as the nearest limit, and the fader and the
    // value slider get the same number.
    const auto bpm = juce::jlimit (MetronomePopupWindow::minimumBpm, MetronomePopupWindow::maximumBpm, bridge.getBpm());
    popup->bpmFader.setValue (bpm, juce::sendNotificationAsync);
    popup->bpmValueSlider.setValue (bpm, juce::sendNotificationAsync);

    trainer->enableTick.setToggleState (bridge.getTrainerIsOn(), juce::dontSendNotification);
    trainer->refreshLook();
    popup->trainerButton.trainerEnabled = bridge.getTrainerIsOn();
    popup->trainerButton.resetIcon();

    // The engine may already be running when the editor is built, so exactly one of the two
    // buttons is shown to match it.
    const bool playing = bridge.getIsMetronomePlaying();
    popup->playButton.setVisible (! playing);
    popup->pauseButton.setVisible (playing);
    button->isPlaying = playing;
}
