/*
 * Image buttons whose on/off state is held by juce::Button, with paintButton choosing the frame
 * from that state, from hover or from both. Most of them draw through SkinFrames;
 * HooverableSwitchComponent keeps its own frames and calls SkinDrawing directly. LedButton reports
 * hover through onHoverChanged and LabelSwitch accepts it through setHighlighted, but neither
 * refers to the other, so their owner has to connect them.
 */
#include "kx_ui_loader/components/SwitchComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
namespace
{
// Outside Apple platforms JUCE gives Command the same flag as Ctrl, so there Ctrl alone makes this
// true.
bool controlAndCommandHeld (const juce::MouseEvent& e)
{
    return e.mods.isCtrlDown() && e.mods.isCommandDown();
}
} // namespace

SwitchComponent::SwitchComponent (const juce::String& name, std::vector<juce::Image> f, juce::Image mask, juce::Image hitMask)
    : juce::ToggleButton (name), SkinFrames (*this, std::move (f), std::move (mask), std::move (hitMask))
{
    setOpaque (false);
    setToggleState (false, juce::dontSendNotification);
}

void SwitchComponent::paintButton (juce::Graphics& g, bool, bool)
{
    // With a one-frame strip the switch shows the missing mark while on, because frame 1 does not
    // exist.
    drawFrame (g, getToggleState() ? 1 : 0, "Switch: " + getName());
}

void SwitchComponent::mouseUp (const juce::MouseEvent& e)
{
    if (controlAndCommandHeld (e))
    {
        // The press is let go without a click; the button's state goes back to normal.
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::ToggleButton::mouseUp (e);
}

HooverableSwitchComponent::HooverableSwitchComponent (const juce::String& name, std::vector<juce::Image> f, juce::Image hitMask)
    : juce::ToggleButton (name), frames (std::move (f)), hitboxMask (std::move (hitMask))
{
    setOpaque (false);
    setToggleState (false, juce::dontSendNotification);
}

void HooverableSwitchComponent::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Without hover nothing is drawn, not even the missing mark, and the toggle state has no
    // effect on the picture.
    if (highlighted)
        SkinDrawing::drawFrame (g, *this, frames, 0, "Switch: " + getName());
}
} // namespace KorvaneDigital::UILoading

LedButton::LedButton (const juce::String& name, std::vector<juce::Image> f)
    : juce::Button (name), SkinFrames (*this, std::move (f), {}, {})
{
    setOpaque (false);
    // Unlike juce::ToggleButton, a plain juce::Button does not flip on a click until told to.
    setClickingTogglesState (true);
    setInterceptsMouseClicks (true, false);
}

void LedButton::paintButton (juce::Graphics& g, bool, bool)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);

    // Frame 1 goes first because frame 0 has to lie over it. A missing frame is skipped without a
    // mark.
    if (getNumFrames() >= 2 && hasFrame (1))
        drawImage (g, 1);

    if (getToggleState() && hasFrame (0))
        drawImage (g, 0);
}

bool LedButton::hitTest (int x, int y)
{
    const auto rx = (float) getWidth() * 0.5f;
    const auto ry = (float) getHeight() * 0.5f;

    // An empty component takes no clicks, and the divisions below never see a zero radius.
    if (rx <= 0.0f || ry <= 0.0f)
        return false;

    // Distances are measured in radii, so 1 is the edge. At 20 x 10 the radii are 10 and 5: point
    // (10, 0) gives 0 + 1 and is inside, corner (0, 0) gives 1 + 1 and is outside.
    const auto dx = ((float) x - rx) / rx;
    const auto dy = ((float) y - ry) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

void LedButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    if (onHoverChanged)
        onHoverChanged (true);
}

void LedButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    if (onHoverChanged)
        onHoverChanged (false);
}

LabelSwitch::LabelSwitch (const juce::String& name, std::vector<juce::Image> f)
    : juce::Button (name), SkinFrames (*this, std::move (f), {}, {})
{
    setOpaque (false);
    setClickingTogglesState (true);
}

void LabelSwitch::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted == shouldBeHighlighted)
        return;

    highlighted = shouldBeHighlighted;
    repaint();
}

void LabelSwitch::paintButton (juce::Graphics& g, bool mouseOver, bool)
{
    // A one-frame label stays on frame 0 when highlighted instead of showing the missing mark.
    const int index = (mouseOver || highlighted) && getNumFrames() >= 2 ? 1 : 0;
    drawFrame (g, index, "Label: " + getName());
}
