/*
 * These tests drive the skin's switches, knobs and lamps directly, with no layout or loader behind
 * them. Each widget gets a strip of solid-coloured frames, so the colour of its middle pixel, or
 * its frame index, tells which frame it chose. Mouse input is made up and handed straight to the
 * widget's handlers as a press, an optional drag and a release. Where a widget announces a change
 * asynchronously, the test has to run the message loop before it counts the announcements.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/skin/DragToggleSwitchKnob.h"
#include "Tonewick_core/skin/LampComponent.h"
#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"
#include "kx_ui_loader/components/KnobComponent.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "ui_loader/SkinTestSupport.h"

using namespace KorvaneDigital::UILoading;
using SkinTest::mouseEvent;

namespace
{
// Strips put red first and green second, so a red pixel means frame 0 and a green one frame 1.
const auto off = juce::Colours::red;
const auto on = juce::Colours::green;

std::vector<juce::Image> frames (std::initializer_list<juce::Colour> colours)
{
    std::vector<juce::Image> result;
    for (auto colour : colours)
        result.push_back (SkinTest::solidImage (colour));
    return result;
}

/** What the button draws for this state (our buttons make paintButton public). */
template <typename SkinButton>
juce::Colour paintedColour (SkinButton& button, bool highlighted)
{
    // The canvas starts out transparent, so a button that draws nothing leaves alpha 0; the hover
    // test relies on that.
    juce::Image canvas (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (canvas);
    button.paintButton (g, highlighted, false);
    return canvas.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
}

/** Presses at `down` and lets go at `up`: a click, or a drag when they lie more than 4 pixels apart. */
template <typename Widget>
void press (Widget& widget, juce::Point<float> down, juce::Point<float> up, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    // Moving from y 10 to y 12 is 2 pixels and sends no mouseDrag; moving from y 30 to y 5 is 25
    // and does. The same flag goes into the release, so both events tell one story.
    const bool dragged = down.getDistanceFrom (up) > 4.0f;
    widget.mouseDown (mouseEvent (widget, down, down, mods));
    if (dragged)
        widget.mouseDrag (mouseEvent (widget, down, up, mods, true));
    widget.mouseUp (mouseEvent (widget, down, up, mods, dragged));
}
} // namespace

TEST (SkinSwitches, ImageSwitchShowsItsOnFrameWhenOn)
{
    SwitchComponent toggle ("Reverb", frames ({ off, on }));
    toggle.setSize (20, 20);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (SkinTest::centreColour (toggle), off);

    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (SkinTest::centreColour (toggle), on);

    // A strip with only its off frame marks the missing on frame instead of drawing nothing.
    SwitchComponent partial ("Partial", frames ({ off }));
    partial.setSize (20, 20);
    partial.setToggleState (true, juce::dontSendNotification);
    // Two checks are needed: the mark must differ from the off frame, and it must not be
    // transparent, which would also differ from red.
    EXPECT_NE (SkinTest::centreColour (partial), off);
    EXPECT_NE (SkinTest::centreColour (partial).getAlpha(), 0);
}

TEST (SkinSwitches, HoverComponentsShowTheirFramesUnderTheMouse)
{
    // The only frame here is the hover image, so without the mouse the component draws nothing at
    // all.
    HooverableSwitchComponent hooverable ("Bypass", frames ({ on }));
    hooverable.setSize (20, 20);
    EXPECT_EQ (paintedColour (hooverable, false).getAlpha(), 0);
    EXPECT_EQ (paintedColour (hooverable, true), on);

    HoverFrameButton button ("FX", frames ({ off, on }));
    button.setSize (20, 20);
    EXPECT_EQ (paintedColour (button, false), off);
    EXPECT_EQ (paintedColour (button, true), on);

    // With no second frame to switch to, hovering keeps showing the first one.
    HoverFrameButton single ("Single", frames ({ off }));
    single.setSize (20, 20);
    EXPECT_EQ (paintedColour (single, true), off);
}

TEST (SkinKnobs, FilmStripFrameFollowsTheValue)
{
    // All 61 frames look the same, because only the index is checked here.
    std::vector<juce::Image> strip (61, SkinTest::solidImage (off));
    KnobComponent knob ("Gain", strip);
    EXPECT_EQ (knob.getValue(), 0.5);

    // The index is the value times 60 with the fraction dropped: 0.5 gives 30, and 0.999 gives
    // 59.94 and so frame 59. The last frame appears only at the very end of the range.
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.5, 30 }, { 1.0, 60 }, { 0.999, 59 } };
    for (const auto& [value, frame] : cases)
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (knob.getFrameIndex(), frame) << value;
    }

    KnobComponent single ("Single", frames ({ off }));
    single.setValue (1.0);
    EXPECT_EQ (single.getFrameIndex(), 0);
}

TEST (TwoPositionSwitchKnob, ShowsTheFrameOfItsValueKeptWithinTheStrip)
{
    TwoPositionSwitchKnob knob ("Pedal Switch", frames ({ off, on }));
    knob.setSize (20, 20);
    EXPECT_EQ (SkinTest::centreColour (knob), off);

    // A slider limits values to its range, so the range is widened first; otherwise 5 and -1 might
    // never reach the frame choice, which has to bring them back to frames 1 and 0.
    knob.setRange (-5.0, 10.0, 1.0);
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 1.0, 1 }, { 5.0, 1 }, { -1.0, 0 } };
    for (const auto& [value, frame] : cases)
    {
        knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (knob.getFrameIndex(), frame) << value;
    }

    knob.setValue (5.0, juce::dontSendNotification);
    EXPECT_EQ (SkinTest::centreColour (knob), on);
}

TEST (TwoPositionSwitchKnob, AClickFlipsItAGestureDoesNot)
{
    TwoPositionSwitchKnob knob ("Power Switch", frames ({ off, on }));
    knob.setSize (20, 20);
    knob.getProperties().set ("height", 20); // its layout height: 15 % of it is 3 pixels

    int changes = 0;
    knob.onValueChange = [&] { ++changes; };

    // The flip is announced asynchronously, after the slider's own release.
    press (knob, { 10, 10 }, { 10, 12 }); // 2 pixels: a click
    EXPECT_EQ (knob.getValue(), 1.0);
    // The value has already flipped, but the callback runs only once the message loop does.
    EXPECT_EQ (changes, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    press (knob, { 10, 10 }, { 10, 12 });
    EXPECT_EQ (knob.getValue(), 0.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // The loop ran after each click, so the two flips arrive as two separate announcements.
    EXPECT_EQ (changes, 2);

    // Three pixels is exactly the limit (15 % of 20) and no longer counts as a click; the distance
    // must stay below it.
    knob.mouseDown (mouseEvent (knob, { 10, 10 }, { 10, 10 }));
    knob.mouseUp (mouseEvent (knob, { 10, 10 }, { 10, 13 }, juce::ModifierKeys::leftButtonModifier, false)); // 3 pixels
    EXPECT_EQ (knob.getValue(), 0.0);

    press (knob, { 10, 10 }, { 10, 11 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_EQ (knob.getValue(), 0.0);

    // On Windows and Linux JUCE's command modifier is the control flag itself, so there this is a
    // plain control-click; on macOS both keys are held.
    const auto controlAndCommand = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                                                       | juce::ModifierKeys::commandModifier);
    press (knob, { 10, 10 }, { 10, 10 }, controlAndCommand);
    EXPECT_EQ (knob.getValue(), 0.0);

    knob.setEnabled (false);
    press (knob, { 10, 10 }, { 10, 10 });
    EXPECT_EQ (knob.getValue(), 0.0);
}

// Without a hit mask it takes clicks in a band 77 % of its width wide from the top down to
// 0.6776 of its width.
TEST (TwoPositionSwitchKnob, HitBandWithoutAMask)
{
    TwoPositionSwitchKnob knob ("Band", frames ({ off, on }));
    knob.setSize (100, 100);

    // At a width of 100 the centred band runs from 11.5 to 88.5, so x 12 and 88 hit while 11 and
    // 89 miss. Its lower edge is at 67.76, which lets y 67 in and keeps 68 out.
    const std::tuple<int, int, bool> cases[] = { { 50, 0, true },   { 12, 10, true }, { 11, 10, false }, { 88, 10, true },
                                                 { 89, 10, false }, { 50, 67, true }, { 50, 68, false }, { 50, 90, false } };
    for (const auto& [x, y, hit] : cases)
        EXPECT_EQ (knob.hitTest (x, y), hit) << x << "," << y;
}

// Built outside a skin it has no layout height; it measures a click by its own height.
TEST (TwoPositionSwitchKnob, WithoutALayoutHeightItStillFlipsOnAClick)
{
    TwoPositionSwitchKnob knob ("Loose", frames ({ off, on }));
    knob.setSize (40, 40);
    // 15 % of the component's own height of 40 is 6 pixels: 5 is below that, 6 is not.
    EXPECT_TRUE (knob.isClick (5));
    EXPECT_FALSE (knob.isClick (6));

    press (knob, { 20, 20 }, { 20, 20 });
    EXPECT_EQ (knob.getValue(), 1.0);
}

TEST (DragToggleSwitchKnob, DraggingThrowsItToTheHalfThePointerIsIn)
{
    // The last argument picks the axis: false compares y and makes the upper half on, true
    // compares x and makes the right half on.
    DragToggleSwitchKnob vertical ("Vibrato Switch", frames ({ off, on }), false);
    vertical.setSize (20, 40);

    press (vertical, { 10, 30 }, { 10, 5 }); // up into the upper half
    EXPECT_EQ (vertical.getValue(), 1.0);
    press (vertical, { 10, 5 }, { 10, 35 });
    EXPECT_EQ (vertical.getValue(), 0.0);
    EXPECT_EQ (vertical.getTargetForPosition ({ 10, 20 }), 0); // exactly the middle is the lower half

    DragToggleSwitchKnob horizontal ("Side", frames ({ off, on }), true);
    horizontal.setSize (40, 20);
    press (horizontal, { 5, 10 }, { 35, 10 });
    EXPECT_EQ (horizontal.getValue(), 1.0);
    EXPECT_EQ (horizontal.getTargetForPosition ({ 20, 10 }), 0);
    EXPECT_EQ (horizontal.getTargetForPosition ({ 21, 10 }), 1);
}

TEST (DragToggleSwitchKnob, AClickFlipsIt)
{
    DragToggleSwitchKnob knob ("Vibrato Switch", frames ({ off, on }), false);
    knob.setSize (20, 40);

    press (knob, { 10, 35 }, { 10, 35 }); // a click in the lower half still flips it on
    EXPECT_EQ (knob.getValue(), 1.0);
    EXPECT_EQ (SkinTest::centreColour (knob), on);
    // A drag ending at this spot would give 1. The click gives 0, which shows that the pointer's
    // position counts only for drags.
    press (knob, { 10, 5 }, { 10, 5 });
    EXPECT_EQ (knob.getValue(), 0.0);
}

TEST (LampComponent, ShowsOneFrameAtATime)
{
    LampComponent lamp ("Power Lamp", frames ({ off, on, juce::Colours::blue }));
    lamp.setSize (20, 20);
    ASSERT_EQ (lamp.getNumChildComponents(), 3);
    EXPECT_EQ (lamp.getChildComponent (1)->getName(), "Power Lamp_1");

    // Writes one digit per child in child order, so "010" means that only the second frame is
    // visible.
    auto visible = [&lamp] {
        juce::String shown;
        for (auto* child : lamp.getChildren())
            shown << (child->isVisible() ? "1" : "0");
        return shown;
    };

    EXPECT_EQ (visible(), "100");
    EXPECT_EQ (SkinTest::centreColour (lamp), off);

    lamp.setLit (true);
    EXPECT_EQ (visible(), "010");
    EXPECT_EQ (SkinTest::centreColour (lamp), on);

    // Indices outside the strip are ignored, not clamped: clamping -1 would have left the lamp on
    // frame 0 and given "100".
    lamp.setActiveImageIndex (3);
    lamp.setActiveImageIndex (-1);
    EXPECT_EQ (visible(), "010");
    EXPECT_EQ (lamp.getActiveImageIndex(), 1);

    lamp.setActiveImageIndex (2);
    EXPECT_EQ (visible(), "001");
    EXPECT_EQ (lamp.getChildComponent (2)->getBounds(), lamp.getLocalBounds());
}
