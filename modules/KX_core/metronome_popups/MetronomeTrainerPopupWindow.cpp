/*
 * Shows the speed trainer's settings as one sentence with two editable numbers and a tick that
 * switches them on. Each number is a label with an invisible-text slider laid over it: the slider
 * takes drags and double clicks, the label shows the value and hosts the editor. Changes leave
 * through three callbacks, while the tick's state also decides which controls are enabled and how
 * everything is coloured. The constructor calls refreshLook last, because it needs the finished
 * children and the tick's starting state.
 */
#include "KX_core/metronome_popups/MetronomeTrainerPopupWindow.h"

MetronomeTrainerPopupWindow::MetronomeTrainerPopupWindow()
{
    drawLogo = false;
    getQuitButton()->setVisible (false);
    setAccessibilityTexts();
    addComponents();
    setLambdas();
    refreshLook();
}

void MetronomeTrainerPopupWindow::setAccessibilityTexts()
{
    const auto& names = *componentNames;
    names[KXComponentNames::speedTrainerIncrease].applyTo (jumpSlider);
    names[KXComponentNames::speedTrainerIncreaseValue].applyTo (jumpValueLabel);
    names[KXComponentNames::speedTrainerInterval].applyTo (intervalSlider);
    names[KXComponentNames::speedTrainerIntervalValue].applyTo (intervalValueLabel);
    names[KXComponentNames::speedTrainerEnabled].applyTo (enableTick);
}

void MetronomeTrainerPopupWindow::addComponents()
{
    // Each slider follows its value label, so it is stacked in front and receives the mouse. The
    // casts give the list one common element type.
    for (juce::Component* c : { (juce::Component*) &firstLabel, (juce::Component*) &secondLabel, (juce::Component*) &thirdLabel,
                                (juce::Component*) &jumpValueLabel, (juce::Component*) &jumpSlider, (juce::Component*) &intervalValueLabel,
                                (juce::Component*) &intervalSlider, (juce::Component*) &enableTick })
        addAndMakeVisible (c);

    for (auto* valueLabel : { &jumpValueLabel, &intervalValueLabel })
    {
        // A single click does not edit, a double click does, and losing the focus keeps the typed
        // text instead of discarding it.
        valueLabel->setEditable (false, true, false);
        valueLabel->setColour (juce::Label::backgroundColourId, juce::Colours::black);
    }

    jumpSlider.attachValueLabel (jumpValueLabel);
    intervalSlider.attachValueLabel (intervalValueLabel);
}

void MetronomeTrainerPopupWindow::setLambdas()
{
    // onValueChange is already used by attachValueLabel, so the extra hook is taken here. The
    // sliders are continuous; the cast turns 10.8 into 10, the same number the label shows.
    jumpSlider.onValueChangeExtra = [this] { jumpValueChanged ((int) jumpSlider.getValue()); };
    intervalSlider.onValueChangeExtra = [this] { intervalValueChanged ((int) intervalSlider.getValue()); };
    enableTick.onClick = [this] {
        isOnValueChanged (enableTick.getToggleState());
        refreshLook();
    };
}

// A click on the tick calls this. Code that sets the tick without a notification must call it as
// well, or the controls keep their old state.
void MetronomeTrainerPopupWindow::refreshLook()
{
    const bool on = enableTick.getToggleState();
    const auto& c = *metronomeColours;

    // Disabling the sliders also stops their hover and press handlers from recolouring the labels,
    // so the off colours set below stay.
    for (juce::Component* control : { (juce::Component*) &jumpSlider, (juce::Component*) &intervalSlider,
                                      (juce::Component*) &jumpValueLabel, (juce::Component*) &intervalValueLabel })
        control->setEnabled (on);

    for (auto* caption : { &firstLabel, &secondLabel, &thirdLabel })
        caption->setColour (juce::Label::textColourId, on ? c[37] : c[38]);

    for (auto* valueLabel : { &jumpValueLabel, &intervalValueLabel })
        valueLabel->setColour (juce::Label::textColourId, on ? c[39] : c[40]);

    // The panel's fill depends on the tick too, so the whole window has to be redrawn.
    repaint();
}

void MetronomeTrainerPopupWindow::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const auto radius = 0.018f * b.getHeight();
    const auto& c = *metronomeColours;

    g.setColour (c[32]);
    g.fillRoundedRectangle (b, radius);
    g.setColour (enableTick.getToggleState() ? c[33] : c[34]);
    // The smaller fill on top leaves a border of the first colour: at a height of 100 it is 1.2
    // wide on every side.
    g.fillRoundedRectangle (b.reduced (0.012f * b.getHeight()), radius);
}

void MetronomeTrainerPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
    // The row height is also the unit for the widths below. At height 100 it is 17, making the
    // first caption 8.4 times 17, or 142.8 wide.
    const auto r = 0.17f * H;
    const auto rowTop = Y + 0.5f * H - r / 2.0f;
    const auto tickSide = 0.12f * H;

    enableTick.setBoundsFloat (X + 0.1f * W, Y + 0.5f * H - tickSide / 2.0f, tickSide, tickSide);

    auto x = X + 0.215f * W;
    const auto gap = 0.005f * W;
    // Places one piece of the sentence and moves x past it, so the calls must follow reading
    // order. With W 500 and H 100 the first caption starts at 107.5 and the first number at 252.8.
    const auto place = [&] (juce::Label& label, float widthInRows, MetronomeVerticalTextSlider* slider) {
        // The two label classes meet here as juce::Label, so the cast recovers their float
        // positioning. A label without that base would throw std::bad_cast.
        auto& positioned = dynamic_cast<FloatPrecisionPositioner&> (label);
        positioned.setBoundsFloat (x, rowTop, widthInRows * r, r);
        label.setFont (metronomeFonts->textFont.withHeight (r));
        if (slider != nullptr)
            slider->setBoundsFloat (x, rowTop, widthInRows * r, r);
        x += widthInRows * r + gap;
    };

    place (firstLabel, 8.4f, nullptr);
    place (jumpValueLabel, 1.8f, &jumpSlider);
    place (secondLabel, 5.05f, nullptr);
    place (intervalValueLabel, 1.8f, &intervalSlider);
    place (thirdLabel, 3.35f, nullptr);
}
