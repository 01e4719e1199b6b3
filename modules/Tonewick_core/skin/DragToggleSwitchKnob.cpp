/*
 * Shows a switch as film-strip frames and turns mouse gestures into the values 0 and 1. A press
 * goes to the slider, a drag sets the value from the half under the pointer, and a release ends
 * the press and flips the value if it was a click. Value changes trigger a repaint, which picks
 * the frame from the value.
 */
#include "Tonewick_core/skin/DragToggleSwitchKnob.h"

using namespace KorvaneDigital::UILoading;

namespace
{
// Where JUCE maps Command to Ctrl, as on Windows and Linux, Ctrl alone makes this true; macOS
// needs both keys.
bool controlAndCommandHeld (const juce::MouseEvent& e)
{
    return e.mods.isCtrlDown() && e.mods.isCommandDown();
}
} // namespace

DragToggleSwitchKnob::DragToggleSwitchKnob (const juce::String& name, std::vector<juce::Image> f, juce::Image resamplingMask,
                                            juce::Image hitboxMask, bool isHorizontal)
    : KXPopupLabelKnob (name),
      SkinFrames (*this, std::move (f), std::move (resamplingMask), std::move (hitboxMask)),
      horizontal (isHorizontal)
{
    setSliderStyle (isHorizontal ? juce::Slider::RotaryHorizontalDrag : juce::Slider::RotaryVerticalDrag);
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setRange (0.0, 1.0, 1.0);
    setValue (0.0, juce::dontSendNotification);
}

// The inner jmax keeps the upper limit at 0 when there are no frames; with a single frame, value 1
// still gives frame 0.
int DragToggleSwitchKnob::getFrameIndex() const
{
    return juce::jlimit (0, juce::jmax (0, getNumFrames() - 1), (int) getValue());
}

// The exact middle counts as off: at height 40, y = 19 gives 1 and y = 20 gives 0.
int DragToggleSwitchKnob::getTargetForPosition (juce::Point<float> position) const
{
    if (horizontal)
        return position.x > (float) getWidth() * 0.5f ? 1 : 0;

    return position.y < (float) getHeight() * 0.5f ? 1 : 0;
}

bool DragToggleSwitchKnob::hitTest (int x, int y)
{
    if (getHitboxMask().isValid())
        return hitTestMask (x, y);

    return KXPopupLabelKnob::hitTest (x, y);
}

void DragToggleSwitchKnob::mouseDown (const juce::MouseEvent& e)
{
    if (controlAndCommandHeld (e) || e.mods.isAltDown())
        return;

    // The slider's mouse-down opens the gesture that a bound parameter reports to the host.
    KXPopupLabelKnob::mouseDown (e);
}

void DragToggleSwitchKnob::mouseDrag (const juce::MouseEvent& e)
{
    // The switch follows the pointer to a half instead of the slider's relative drag.
    if (! isEnabled() || controlAndCommandHeld (e) || e.mouseWasClicked())
        return;

    const int target = getTargetForPosition (e.position);

    // Listeners hear only a change of half, not every mouse move.
    if (target != (int) getValue())
        setValue (target, juce::sendNotificationSync);
}

void DragToggleSwitchKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled() || controlAndCommandHeld (e))
        return;

    KXPopupLabelKnob::mouseUp (e); // the label goes, or stays a moment with Alt

    // A release after a real drag skips this, so the half chosen in mouseDrag() is not flipped
    // back.
    if (e.mouseWasClicked())
        setValue ((int) getValue() != 0 ? 0.0 : 1.0, juce::sendNotificationSync);
}

void DragToggleSwitchKnob::paint (juce::Graphics& g)
{
    drawFrame (g, getFrameIndex(), "Switch: " + getName());
}
