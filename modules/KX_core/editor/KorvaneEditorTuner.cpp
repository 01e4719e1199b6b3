// The tuner's part of the editor base: its toolbar button, its pop-up and the display's hooks to
// the processor's tuner engine.
#include "KX_core/editor/KorvaneEditorBase.h"

void KorvaneEditorBase::createTunerComponents()
{
    tunerButton = std::make_unique<TunerButton>();
    tunerPopup = std::make_unique<TunerPopupWindow> (valueTreeState);
}

// Gives null when the pop-up is missing or of another type, so callers test the result before
// using it.
TunerComponent* KorvaneEditorBase::getTunerDisplay() const
{
    auto* popup = dynamic_cast<TunerPopupWindow*> (tunerPopup.get());
    return popup != nullptr ? popup->tunerComponent : nullptr;
}

// The note is stored before the display is looked up, so lastTunerNote is current even without a
// display.
void KorvaneEditorBase::showTunerNote (float pitch)
{
    lastTunerNote = pitch;

    if (auto* display = getTunerDisplay())
        display->setNote (pitch);
}

// Sets all three glide times; a later smoothing change replaces rise and fall but keeps this
// release.
void KorvaneEditorBase::applyTunerDisplayBallistics (float rise, float fall, float release)
{
    if (auto* display = getTunerDisplay())
        display->glideTimes = { rise, fall, release };
}

void KorvaneEditorBase::addTunerComponents()
{
    auto* button = dynamic_cast<TunerButton*> (tunerButton.get());
    if (button == nullptr)
        return;

    (*juce::SharedResourcePointer<TunerComponentNames>())[TunerComponentNames::tuner].applyTo (*button);

    button->onClick = [this]
    {
        if (tunerPopup == nullptr)
            return;
        tunerPopup->setVisible (true);
        tunerPopup->onWindowOpen();
    };
}

void KorvaneEditorBase::addTunerPopupWindow()
{
    auto* display = getTunerDisplay();
    if (display == nullptr)
        return;

    auto& engine = processor.tuner;

    // The toolbar button stays lit while the pop-up is open, however it was closed.
    auto showButtonLit = [this] (bool lit)
    {
        if (auto* button = dynamic_cast<juce::Button*> (tunerButton.get()))
            button->setToggleState (lit, juce::dontSendNotification);
    };

    // The pop-up's own hook is copied first and called from the new one. Calling through the
    // member instead would make the hook call itself without end.
    auto open = tunerPopup->onWindowOpen;
    tunerPopup->onWindowOpen = [this, open, display, &engine, showButtonLit]
    {
        open();
        placeTunerPopup();
        // Read again at each opening, so the button shows the engine's present mute state rather
        // than the one at construction.
        display->muteButton.setToggleState (engine.muteOutput.load(), juce::dontSendNotification);
        showButtonLit (true);
    };

    auto close = tunerPopup->onWindowClose;
    tunerPopup->onWindowClose = [close, showButtonLit]
    {
        close();
        showButtonLit (false);
    };

    display->muteButtonClicked = [&engine] (bool muted) { engine.muteOutput.store (muted); };
    display->onFineTuneValueChange = [&engine] (float pitch) { engine.referencePitch = pitch; };
    // Falling takes twice as long as rising: 0.3 seconds gives a rise of 0.3 and a fall of 0.6.
    display->onSmoothingTimeChange = [display] (float seconds)
    {
        display->glideTimes.rise = seconds;
        display->glideTimes.fall = 2.0f * seconds;
    };
    // The engine gets at least one confirmation: -1, 0 and 1 all give 1, while 2 and above pass
    // unchanged.
    display->onConfirmationThresholdChange = [&engine] (int count) { engine.confirmationsNeeded = count < 2 ? 1 : count; };

    // The processor keeps the reference, so a choice made earlier survives a closed editor.
    display->fineTuneSlider.setValue (engine.referencePitch, juce::sendNotificationAsync);
    // Read back from the slider, so the display uses the value the slider accepted. The label
    // drops the fraction: 441.5 shows as 441.
    display->referencePitch = (float) display->fineTuneSlider.getValue();
    display->fineTuneSlider.setValueLabelValue ((int) display->referencePitch);
}
