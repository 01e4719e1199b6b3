#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"

#include "kx_ui_loader/components/SkinDrawing.h"

using namespace KorvaneDigital::UILoading;

TwoPositionSwitchKnob::TwoPositionSwitchKnob (const juce::String& name, std::vector<juce::Image> f)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), frames (std::move (f))
{
    setName (name);
    setOpaque (false);
    setRange (0.0, 1.0, 1.0);
    setValue (0.0, juce::dontSendNotification);
}

int TwoPositionSwitchKnob::getFrameIndex() const
{
    return juce::jlimit (0, juce::jmax (0, (int) frames.size() - 1), (int) getValue());
}

bool TwoPositionSwitchKnob::isClick (int distanceFromDragStart) const
{
    // The drag is measured in the switch's own coordinates, so it is compared with the height the
    // switch has there; the layout height (design size) only stands in before the first layout.
    const auto& properties = getProperties();
    const int height = getHeight() > 0 ? getHeight()
                                       : (properties.contains (SkinProperties::height) ? (int) properties[SkinProperties::height] : 0);
    return 0.15f * (float) height > (float) distanceFromDragStart;
}

void TwoPositionSwitchKnob::mouseUp (const juce::MouseEvent& e)
{
    // Alt-click is the slider's return to its default value: it must not flip the switch too.
    // The flip comes before the slider's own mouse-up, so a host records it inside the gesture.
    if (isEnabled() && ! e.mods.isAltDown() && isClick (e.getDistanceFromDragStart()))
        setValue ((int) getValue() != 0 ? 0.0 : 1.0, juce::sendNotificationSync);

    juce::Slider::mouseUp (e);
}

void TwoPositionSwitchKnob::paint (juce::Graphics& g)
{
    SkinDrawing::drawFrame (g, *this, frames, getFrameIndex(), "Switch: " + getName());
}
