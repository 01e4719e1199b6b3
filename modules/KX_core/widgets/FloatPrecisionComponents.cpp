/*
 * Sets up the widgets' styles and focus, and keeps the host's reserved chord away from the toggle
 * button. The label and button constructors pass the widget itself to the positioner base as the
 * component to place. The toggle button's press, drag and release handlers each test the modifiers
 * of their own event, so no state is kept between them.
 */
#include "KX_core/widgets/FloatPrecisionComponents.h"

FloatPrecisionLabel::FloatPrecisionLabel (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText), FloatPrecisionPositioner (static_cast<juce::Component&> (*this))
{
    setJustificationType (juce::Justification::left);
}

void FloatPrecisionLabel::setBoundsFloatCentredWithFont (float centreX, float centreY, float width, float height, juce::Font& font)
{
    // Converts the centre to a top-left corner: centre (50, 20) with size 40 x 10 starts at (30,
    // 15).
    setBoundsFloat (centreX - width / 2.0f, centreY - height / 2.0f, width, height);
    // withHeight returns a copy, so the caller's font keeps its own height.
    setFont (font.withHeight (height));
}

FloatPrecisionTextButton::FloatPrecisionTextButton() : FloatPrecisionPositioner (static_cast<juce::Component&> (*this))
{
    setWantsKeyboardFocus (true);
}

void FloatPrecisionToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::ToggleButton::mouseDown (e);
}

void FloatPrecisionToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::ToggleButton::mouseDrag (e);
}

void FloatPrecisionToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isHostReservedMouseChord (e.mods))
        juce::ToggleButton::mouseUp (e);
}

FloatPrecisionMinimalSlider::FloatPrecisionMinimalSlider (const juce::String& name)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setName (name);
    // The title is what accessibility clients read out; the component name alone does not serve as
    // one.
    setTitle (name);
    setWantsKeyboardFocus (true);
}

FloatPrecisionHorizontalSlider::FloatPrecisionHorizontalSlider()
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);
}

FloatPrecisionVerticalSlider::FloatPrecisionVerticalSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);
}
