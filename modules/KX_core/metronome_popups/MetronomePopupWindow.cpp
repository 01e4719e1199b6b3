/*
 * Builds the metronome pop-up, lays it out in proportion to its content area, and turns clicks,
 * drags and keys into calls to the public callbacks. Two controls hold the tempo, a fader and a
 * number slider; setLambdas ties them together, so a change in one reaches the other and both
 * report it through bpmSliderValueChanged. The step buttons and the minus and equals keys move the
 * fader and so take the same path. The constructor creates and fills the children first and wires
 * them afterwards, which works because the sliders report their changes asynchronously.
 */
#include "KX_core/metronome_popups/MetronomePopupWindow.h"

MetronomePopupWindow::MetronomePopupWindow()
{
    numberOfBeats = 4;
    setAccessibilityTexts();
    quitButtonOffset = 7.0f;
    quitButtonOverhang = 0.64f;
    drawLogo = false;
    addComponents();
    setLambdas();

    // The base constructor of these buttons loads just the hover frame, so each one picks its
    // first icon here.
    for (auto* button : std::initializer_list<MetronomePopupCircleTextButton*> { &noteButton, &trainerButton, &soundButton, &volumeButton })
        button->resetIcon();

    refreshBeatsButtons();
}

MetronomePopupWindow::~MetronomePopupWindow() = default;

// The fader and the number slider share the bpm entry because they set the same value. Play and
// pause are two separate buttons, hence one entry each.
void MetronomePopupWindow::setAccessibilityTexts()
{
    const auto& names = *componentNames;
    names[KXComponentNames::bpm].applyTo (bpmValueSlider);
    names[KXComponentNames::bpm].applyTo (bpmFader);
    names[KXComponentNames::increaseBpm].applyTo (bpmPlusButton);
    names[KXComponentNames::decreaseBpm].applyTo (bpmMinusButton);
    names[KXComponentNames::tapTempo].applyTo (tapTempoButton);
    names[KXComponentNames::start].applyTo (playButton);
    names[KXComponentNames::stop].applyTo (pauseButton);
    names[KXComponentNames::decreaseBeats].applyTo (beatsMinusButton);
    names[KXComponentNames::increaseBeats].applyTo (beatsPlusButton);
    names[KXComponentNames::metronomeVolumeFader].applyTo (volumeSlider);
    names[KXComponentNames::note].applyTo (noteButton);
    names[KXComponentNames::speedTrainer].applyTo (trainerButton);
    names[KXComponentNames::metronomeTone].applyTo (soundButton);
    names[KXComponentNames::metronomeVolume].applyTo (volumeButton);
}

void MetronomePopupWindow::addComponents()
{
    // The order sets the stacking. bpmValueSlider is added after bpmValueLabel and gets the same
    // bounds, so it lies in front and takes the mouse while the label shows the number through it.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &bpmTextLabel, &bpmValueLabel, &bpmValueSlider, &tapTempoButton, &playButton })
        addAndMakeVisible (c);

    // Starts hidden behind the play button's place; the two onClick handlers swap them.
    addChildComponent (pauseButton);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &bpmFader, &bpmMinusButton, &bpmPlusButton, &dotsComponent, &beatsLabel,
                                                                        &beatsTxtLabel, &beatsMinusButton, &beatsPlusButton, &noteButton,
                                                                        &trainerButton, &soundButton, &volumeButton })
        addAndMakeVisible (c);

    addChildComponent (volumeSlider);

    // With an interval of 0 the fader is continuous and can hold 120.6, which the handlers cut to
    // 120. The range must come before the value: a new juce::Slider runs from 0 to 10 and would
    // clamp 120 to 10.
    bpmFader.setRange (minimumBpm, maximumBpm, 0.0);
    // The change is delivered from the message loop after the constructor has returned, so it
    // still reaches the handler that setLambdas installs later.
    bpmFader.setValue (120.0, juce::sendNotificationAsync);
    volumeSlider.setRange (-24.0, 12.0, 0.0);
    volumeSlider.setValue (0.0, juce::sendNotificationAsync);
    // This occupies bpmValueSlider.onValueChange to keep the label current, which is why
    // setLambdas hooks onValueChangeExtra on that slider instead.
    bpmValueSlider.attachValueLabel (bpmValueLabel);
}

// Call this after each change of numberOfBeats. Disabling a button at its limit is what keeps
// clicks inside the range: at 2 the minus button goes off, at 13 the plus button, and the click
// handlers do no check of their own.
void MetronomePopupWindow::refreshBeatsButtons()
{
    beatsMinusButton.setEnabled (numberOfBeats > minimumBeats);
    beatsPlusButton.setEnabled (numberOfBeats < maximumBeats);
    beatsLabel.setText (juce::String (numberOfBeats), juce::dontSendNotification);
}

void MetronomePopupWindow::closeVolumeSlider()
{
    // The flag has to change before resetIcon, which chooses the image from it.
    volumeButton.isLit = false;
    volumeButton.resetIcon();
    volumeButton.repaint();
    volumeSlider.setVisible (false);
}

void MetronomePopupWindow::setLambdas()
{
    // Copied into the handlers below, because this local is gone once setLambdas returns. A
    // darkened button still shows its lit image while trainerEnabled is set.
    const auto darkenTrainerButton = [this] {
        trainerButton.isLit = false;
        trainerButton.resetIcon();
        trainerButton.repaint();
    };

    tapTempoButton.onClick = [this] { tapTempoButtonClicked(); };

    // Both buttons have the same bounds, so exactly one is visible after either click. The swap
    // happens before the callback, which therefore sees the new state and may correct it.
    playButton.onClick = [this] {
        playButton.setVisible (false);
        pauseButton.setVisible (true);
        playButtonClicked();
    };
    pauseButton.onClick = [this] {
        playButton.setVisible (true);
        pauseButton.setVisible (false);
        dotsComponent.setNoActiveDot();
        pauseButtonClicked();
    };

    // The callback gets the wanted count, for example 5 when 4 is shown, and numberOfBeats is not
    // changed here. Whoever handles the call must store the accepted count before returning, as
    // the refresh that follows reads it.
    beatsPlusButton.onClick = [this] { beatsButtonClicked (numberOfBeats + 1); refreshBeatsButtons(); };
    beatsMinusButton.onClick = [this] { beatsButtonClicked (numberOfBeats - 1); refreshBeatsButtons(); };
    dotsComponent.accentDotClicked = [this] (int n) { accentDotClicked (n); };

    noteButton.onClick = [this, darkenTrainerButton] {
        if (volumeSlider.isVisible())
            closeVolumeSlider();
        darkenTrainerButton();
        noteButtonClicked();
    };
    // Unlike the note and sound buttons, which darken this one, a click here toggles the lit
    // state. All three close an open volume slider first.
    trainerButton.onClick = [this] {
        if (volumeSlider.isVisible())
            closeVolumeSlider();
        trainerButton.isLit = ! trainerButton.isLit;
        trainerButton.resetIcon();
        trainerButton.repaint();
        trainerButtonClicked();
    };
    soundButton.onClick = [this, darkenTrainerButton] {
        if (volumeSlider.isVisible())
            closeVolumeSlider();
        darkenTrainerButton();
        soundButtonClicked();
    };
    volumeButton.onClick = [this, darkenTrainerButton] {
        // The slider's visibility is the state being toggled; the button's lit flag just follows
        // it, so the two cannot drift apart here.
        const bool show = ! volumeSlider.isVisible();
        volumeSlider.setVisible (show);
        volumeButton.isLit = show;
        volumeButton.resetIcon();
        volumeButton.repaint();
        darkenTrainerButton();
        volumeButtonClicked();
    };

    // The two tempo controls mirror each other; an unchanged value raises no second change.
    bpmFader.onValueChange = [this] {
        // Cutting to a whole number also snaps the fader: dragged from 120 to 121.3, it sets the
        // number slider to 121, whose handler puts the fader at 121.0. That last change finds the
        // number slider already at 121 and the exchange ends. bpmSliderValueChanged may thus get
        // the same tempo several times for one movement.
        const auto v = (int) bpmFader.getValue();
        bpmValueSlider.setValue (v, juce::sendNotificationAsync);
        bpmMinusButton.setEnabled (v > minimumBpm);
        bpmPlusButton.setEnabled (v < maximumBpm);
        bpmSliderValueChanged (v);
    };
    bpmValueSlider.onValueChangeExtra = [this] {
        const auto v = (int) bpmValueSlider.getValue();
        bpmFader.setValue (v, juce::sendNotificationAsync);
        bpmSliderValueChanged (v);
    };
    volumeSlider.onValueChange = [this] { volumeValueChanged ((float) volumeSlider.getValue()); };
    // A step past the end is clamped by the slider, and at either limit the handler above has
    // disabled the button.
    bpmMinusButton.onClick = [this] { bpmFader.setValue (bpmFader.getValue() - 1.0, juce::sendNotificationAsync); };
    bpmPlusButton.onClick = [this] { bpmFader.setValue (bpmFader.getValue() + 1.0, juce::sendNotificationAsync); };
}

// Adds the step, then cuts to a whole number: 120.7 with a step of -10 becomes 110. Results
// outside the range are clamped by the slider, so 45 minus 10 ends at 40.
void MetronomePopupWindow::stepFader (int step)
{
    bpmFader.setValue ((double) (int) (bpmFader.getValue() + step), juce::sendNotificationAsync);
}

bool MetronomePopupWindow::keyPressed (const juce::KeyPress& key)
{
    // Only the keys themselves: arrows, Insert and other named keys, whose descriptions may end
    // in the same characters, are passed on.
    const auto is = [&key] (juce::juce_wchar c) {
        // Both the typed character and the key code are compared, because a modifier can change or
        // remove the character. Letter key codes may be upper case, so T is accepted as well.
        return key.getTextCharacter() == c || key.getKeyCode() == (int) c
            || (c == 't' && (key.getTextCharacter() == 'T' || key.getKeyCode() == 'T'));
    };
    // The command modifier is Cmd on macOS and Ctrl elsewhere. From 125, the minus key gives 115,
    // or 124 with the modifier held.
    const bool fine = key.getModifiers().isCommandDown();

    if (is ('t'))
    {
        // Goes through the button's own click, so a key tap and a mouse tap end in the same
        // onClick.
        tapTempoButton.triggerClick();
        return true;
    }

    if (is ('-'))
    {
        stepFader (fine ? -1 : -10);
        return true;
    }

    if (is ('='))
    {
        stepFader (fine ? 1 : 10);
        return true;
    }

    return false;
}

// Reached by clicks on the window's own surface, as child controls receive their own mouse events.
// Such a click also dismisses the volume slider.
void MetronomePopupWindow::mouseUp (const juce::MouseEvent& e)
{
    juce::Component::mouseUp (e);
    backgroundClicked();

    if (volumeSlider.isVisible())
        closeVolumeSlider();
}

// Sizes come mostly from the height and horizontal positions from the width, so controls keep
// their shape when the proportions change. Fonts and label colours are set again on each layout.
void MetronomePopupWindow::placeComponents()
{
    const auto area = getContentArea();
    const auto X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const auto& c = *metronomeColors;
    auto font = metronomeFonts->textFont;

    const auto valueW = 0.36f * H, valueH = 0.18f * H;
    const juce::Rectangle<float> value (X + 0.135f * W, Y + 0.2f * H - valueH / 2.0f, valueW, valueH);
    bpmValueSlider.setBoundsFloat (value);
    bpmValueLabel.setBoundsFloat (value);
    bpmValueLabel.setFont (font.withHeight (valueH));

    bpmTextLabel.setBoundsFloat (value.getRight() - 0.012f * W, Y + 0.187f * H, 0.2125f * H, 0.085f * H);
    bpmTextLabel.setFont (font.withHeight (0.085f * H));

    const auto tapW = 0.51f * H, tapH = 0.15f * H;
    tapTempoButton.setBoundsFloat (X + 0.855f * W - tapW, Y + 0.2f * H - tapH / 2.0f, tapW, tapH);

    const auto play = juce::Rectangle<float> (0.29f * H, 0.29f * H).withCentre ({ X + 0.505f * W, Y + 0.2f * H });
    playButton.setBoundsFloat (play);
    pauseButton.setBoundsFloat (play);

    const auto fader = juce::Rectangle<float> (0.71f * W, 0.13f * H).withCentre ({ X + 0.5f * W, Y + 0.413f * H });
    bpmFader.setBoundsFloat (fader);
    const auto step = 0.12f * H;
    bpmMinusButton.setBoundsFloat (fader.getX() - 0.009f * W - step, Y + 0.4f * H - step / 2.0f, step, step);
    bpmPlusButton.setBoundsFloat (fader.getRight() + 0.009f * W, Y + 0.4f * H - step / 2.0f, step, step);

    dotsComponent.setBoundsFloat (juce::Rectangle<float> (1.01f * fader.getWidth(), 0.16f * H).withCentre ({ X + 0.5f * W, Y + 0.55f * H }));

    const auto rowY = Y + 0.82f * H;
    const auto rowH = 0.09f * H;
    beatsTxtLabel.setBoundsFloat (X + 0.135f * W, rowY - rowH / 2.0f, 0.306f * H, rowH);
    const auto minusLeft = X + 0.135f * W + 0.306f * H + 0.01f * W;
    beatsMinusButton.setBoundsFloat (minusLeft, rowY - rowH / 2.0f, rowH, rowH);
    const auto minusRight = minusLeft + rowH;
    beatsLabel.setBoundsFloat (minusRight, rowY - rowH / 2.0f, 0.126f * H, rowH);
    beatsPlusButton.setBoundsFloat (minusRight + 0.126f * H, rowY - rowH / 2.0f, rowH, rowH);
    beatsTxtLabel.setFont (font.withHeight (rowH));
    beatsLabel.setFont (font.withHeight (rowH));

    const auto circle = 0.195f * H, gap = 0.015f * W;
    // Centres four circles and three gaps. With X 0, W 1000 and H 400, a circle is 78 and a gap
    // 15, so the row is 357 wide and starts at 321.5.
    auto x = X + 0.5f * W - (4.0f * circle + 3.0f * gap) / 2.0f;
    for (auto* button : std::initializer_list<MetronomePopupCircleTextButton*> { &noteButton, &trainerButton, &soundButton, &volumeButton })
    {
        button->setBoundsFloat (x, rowY - circle / 2.0f, circle, circle);
        x += circle + gap;
    }

    // After the loop x is one gap beyond the last circle. Taking the gap back gives the volume
    // button's right edge, 678.5 in that example, and a quarter circle more puts the slider at
    // 698.
    const auto volumeLeft = x - gap + 0.25f * circle;
    volumeSlider.setBoundsFloat (volumeLeft, rowY - 0.35f * circle / 2.0f, 6.0f * 0.35f * circle, 0.35f * circle);

    bpmValueLabel.setColour (juce::Label::textColourId, c[9]);
    for (auto* label : { &bpmTextLabel, &beatsTxtLabel, &beatsLabel })
        label->setColour (juce::Label::textColourId, c[0]);
}
