#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"

#include "kx_ui_loader/components/SkinDrawing.h"

using namespace KorvaneDigital::UILoading;

TwoPositionSwitchKnob::TwoPositionSwitchKnob (const juce::String& name, std::vector<juce::Image> f, juce::Image resamplingMask,
                                              juce::Image hitboxMask)
    : KXPopupLabelKnob (name),
      SkinFrames (*this, std::move (f), std::move (resamplingMask), std::move (hitboxMask))
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
}

int TwoPositionSwitchKnob::getFrameIndex() const
{
    return juce::jlimit (0, juce::jmax (0, getNumFrames() - 1), (int) getValue());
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

bool TwoPositionSwitchKnob::hitTest (int x, int y)
{
    if (getHitboxMask().isValid())
        return hitTestMask (x, y);

    const auto w = (float) getWidth();
    const auto e = 0.77f * w;
    const auto fx = (float) x, fy = (float) y;
    return fy >= 0.0f && fx >= 0.5f * w - 0.5f * e && fx < 0.5f * w + 0.5f * e && fy < 0.88f * e;
}

void TwoPositionSwitchKnob::mouseUp (const juce::MouseEvent& e)
{
    // Alt-click is the slider's return to its default value: it must not flip the switch too.
    if (! isEnabled() || e.mods.isAltDown() || (e.mods.isCtrlDown() && e.mods.isCommandDown()))
        return;

    KXPopupLabelKnob::mouseUp (e); // the slider's release; the value label goes

    // After the slider's gesture has ended; delivered asynchronously like a host's automation.
    if (isClick (e.getDistanceFromDragStart()))
        setValue ((int) getValue() != 0 ? 0.0 : 1.0, juce::sendNotificationAsync);
}

void TwoPositionSwitchKnob::paint (juce::Graphics& g)
{
    drawFrame (g, getFrameIndex(), "Switch: " + getName());
}
