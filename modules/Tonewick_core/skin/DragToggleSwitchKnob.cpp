#include "Tonewick_core/skin/DragToggleSwitchKnob.h"

#include "kx_ui_loader/components/SkinDrawing.h"

using namespace KorvaneDigital::UILoading;

DragToggleSwitchKnob::DragToggleSwitchKnob (const juce::String& name, std::vector<juce::Image> f, bool isHorizontal)
    : juce::Slider (isHorizontal ? juce::Slider::RotaryHorizontalDrag : juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      frames (std::move (f)),
      horizontal (isHorizontal)
{
    setName (name);
    setOpaque (false);
    setRange (0.0, 1.0, 1.0);
    setValue (0.0, juce::dontSendNotification);
}

int DragToggleSwitchKnob::getFrameIndex() const
{
    return juce::jlimit (0, juce::jmax (0, (int) frames.size() - 1), (int) getValue());
}

int DragToggleSwitchKnob::getTargetForPosition (juce::Point<float> position) const
{
    if (horizontal)
        return position.x > (float) getWidth() * 0.5f ? 1 : 0;

    return position.y < (float) getHeight() * 0.5f ? 1 : 0;
}

void DragToggleSwitchKnob::mouseDown (const juce::MouseEvent& e)
{
    // The slider's mouse-down opens the gesture that a bound parameter reports to the host.
    juce::Slider::mouseDown (e);
}

void DragToggleSwitchKnob::mouseDrag (const juce::MouseEvent& e)
{
    // The switch follows the pointer to a half instead of the slider's relative drag.
    if (! isEnabled() || e.mouseWasClicked())
        return;

    const int target = getTargetForPosition (e.position);

    if (target != (int) getValue())
        setValue (target, juce::sendNotificationSync);
}

void DragToggleSwitchKnob::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && e.mouseWasClicked())
        setValue ((int) getValue() != 0 ? 0.0 : 1.0, juce::sendNotificationSync);

    juce::Slider::mouseUp (e);
}

void DragToggleSwitchKnob::paint (juce::Graphics& g)
{
    SkinDrawing::drawFrame (g, *this, frames, getFrameIndex(), "Switch: " + getName());
}
