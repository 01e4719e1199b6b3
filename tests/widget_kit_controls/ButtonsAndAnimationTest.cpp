/*
 * Steps buttons, a fade and a rotary switch by hand and checks their state, reported values and
 * pixels. Timers are not waited for: the tests call timerCallback() themselves, so each tick is
 * counted. In the fade tests a parameter change first passes through the fade's own deferred
 * listener, then the fade's ticks turn it into a series of values for a callback. Mouse input
 * comes from synthetic events, handed straight to the component's handlers.
 */
#include <gtest/gtest.h>

#include "KX_core/animation/FadeAnimation.h"
#include "KX_core/buttons/ExpandedButtonOverlay.h"
#include "KX_core/buttons/PngToggleButton.h"
#include "KX_core/buttons/SvgButton.h"
#include "KX_core/switches/FourPositionPngSwitchKnob.h"
#include "widget_kit_controls/SyntheticMouse.h"

// ---------------------------------------------------------------------------------------------
// SVG buttons

TEST (SvgButton, TakesItsFourPicturesFromTheSuffixedResources)
{
    SvgButton button ("cab", "CAB_1"); // the table has CAB_1_svg and CAB_1_hover_svg only
    ASSERT_EQ (button.drawables.size(), 4u);
    EXPECT_NE (button.drawables[SvgButton::plain], nullptr);
    // A picture without a resource leaves a null in its slot, so the four indices stay valid
    // whichever files exist.
    EXPECT_EQ (button.drawables[SvgButton::off], nullptr);
    EXPECT_NE (button.drawables[SvgButton::hover], nullptr);
    EXPECT_EQ (button.drawables[SvgButton::on], nullptr);
    EXPECT_NE (button.getNormalImage(), nullptr);   // the plain picture
    EXPECT_NE (button.getOverImage(), nullptr);
    EXPECT_TRUE (button.getClickingTogglesState());

    SvgButton nothing ("none", "no_such_icon");
    EXPECT_EQ (nothing.getNormalImage(), nullptr);
}


TEST (SvgButtonWithBlinking, FourTicksAlternateAndEndOnTheRestingPictureWithTheTimerStopped)
{
    SvgButtonWithBlinking button ("snapshot", "CAB_1");
    button.startBlinking (4, 6);
    EXPECT_TRUE (button.isTimerRunning());
    // 1000 ms / 6 Hz is 166.67, cut to whole milliseconds.
    EXPECT_EQ (button.getTimerInterval(), 166);

    for (int tick = 0; tick < 4; ++tick)
        button.timerCallback();

    EXPECT_EQ (button.blinkCount, 0);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST (SvgButtonWithBlinking, ACountOfZeroOrLessDoesNotBlink)
{
    SvgButtonWithBlinking button ("snapshot", "CAB_1");
    // Neither zero nor a negative count may start the timer, and the negative one is stored as 0.
    button.startBlinking (0, 6);
    EXPECT_FALSE (button.isTimerRunning());
    button.startBlinking (-3, 6);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (button.blinkCount, 0);

    // Set by hand and started the way callers used to: the first tick stops it.
    button.blinkCount = -2;
    // Starting the timer directly goes round the check in startBlinking(), so the tick has to
    // handle a negative count itself; counting down from -2 would never reach 0.
    button.startTimerHz (6);
    button.timerCallback();
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (button.blinkCount, 0);
}

TEST (ExpandedButtonOverlay, HandsPressesAndHoverToItsTarget)
{
    juce::TextButton target ("arrow");
    target.setBounds (0, 0, 10, 10);
    // Components start out invisible, and a JUCE button only goes down while it is visible and
    // enabled.
    target.setVisible (true);
    ExpandedButtonOverlay overlay (target);
    EXPECT_EQ (overlay.getName(), "arrow");
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    overlay.mouseDown (syntheticMouseEvent (target, leftButton, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_TRUE (target.isDown());
    overlay.mouseUp (syntheticMouseEvent (target, {}, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_FALSE (target.isDown());
}

// ---------------------------------------------------------------------------------------------
// Fade

namespace
{
struct FadeFixture : public ::testing::Test
{
    juce::AudioParameterBool parameter { juce::ParameterID { "power", 1 }, "Power", true };
    std::vector<float> values;
    // Must stay the last member: its constructor already calls the lambda with the start value, so
    // parameter and values have to exist by then.
    FadeAnimation fade { &parameter, [this] (float v) { values.push_back (v); } };

    // Changes the parameter and delivers the change to the fade. Without the second call the fade
    // would not hear of it, because the tests run no message loop.
    void switchParameter (bool on)
    {
        parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
        fade.parameterListener.timerCallback(); // the deferred delivery
    }

    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
            fade.timerCallback();
    }
};
} // namespace

TEST_F (FadeFixture, ReportsTheStartAtOnceThenWaitsFiveTicksAndRampsDownToZero)
{
    ASSERT_EQ (values, std::vector<float> { 1.0f });
    EXPECT_EQ (fade.getTimerInterval(), 33);

    switchParameter (false);
    tick (5);
    EXPECT_EQ (values.size(), 1u);

    tick (40);
    // The start value plus 32 steps from 31/32 down to 0. The remaining 8 of the 40 ticks report
    // nothing.
    ASSERT_EQ (values.size(), 33u);
    EXPECT_FLOAT_EQ (values[1], 31.0f / 32.0f);
    EXPECT_FLOAT_EQ (values[2], 30.0f / 32.0f);
    EXPECT_FLOAT_EQ (values.back(), 0.0f);
    EXPECT_FALSE (fade.isFading);
}

TEST_F (FadeFixture, AChangeDuringAFadeTurnsItRoundWithoutANewDelay)
{
    switchParameter (false);
    // Five ticks of delay, then four steps from 32 to 28. After the turn a single tick gives
    // 29/32, which shows that the delay is not repeated.
    tick (5 + 4); // down to 28/32
    switchParameter (true);
    tick (1);
    EXPECT_FLOAT_EQ (values.back(), 29.0f / 32.0f);
}

TEST_F (FadeFixture, RepeatedOnDoesNotPushTheRampPastItsEnd)
{
    switchParameter (true); // already on: one step "past" the end
    tick (6);
    fade.fadeTowards (true);
    tick (6);
    EXPECT_EQ (fade.fadeStep, FadeAnimation::fullStep);

    switchParameter (false);
    // Five ticks of delay and one step. Had the repeated "on" pushed the step to 33, this tick
    // would report 32/32 instead of 31/32.
    tick (6);
    EXPECT_FLOAT_EQ (values.back(), 31.0f / 32.0f); // moves on the first tick after the delay
}

TEST (FadeAnimation, WithoutAParameterNothingIsReported)
{
    int calls = 0;
    FadeAnimation fade (nullptr, [&] (float) { ++calls; });
    fade.timerCallback();
    EXPECT_EQ (calls, 0);
}

// ---------------------------------------------------------------------------------------------
// Bitmap toggle and four-position switch

namespace
{
// A square of one colour, so that a single pixel tells which image was drawn.
juce::Image solidImage (juce::Colour colour, int size = 10)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (PngToggleButton, DrawsItsStateImageAndNothingWhenDisabledWithoutDisabledImages)
{
    PngToggleButton button;
    button.onImage = solidImage (juce::Colours::green);
    button.offImage = solidImage (juce::Colours::red);
    button.setBoundsFloat (0.0f, 0.0f, 20.0f, 20.0f);

    // The 10 px image in the 20 px button covers 5 to 15 in both directions, so (10, 10) is inside
    // it and (2, 2) is not.
    EXPECT_EQ (pixelOf (button, 10, 10), juce::Colours::red); // centred, not enlarged
    EXPECT_TRUE (pixelOf (button, 2, 2).isTransparent());
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (pixelOf (button, 10, 10), juce::Colours::green);

    button.setEnabled (false);
    EXPECT_TRUE (pixelOf (button, 10, 10).isTransparent());

    button.setEnabled (true);
    button.setIsRetina (false);
    button.setUIScale (0.5);
    // Called directly so that the copies exist before the flag is read. A scale of 0.5 turns the
    // 10 px image into 5 px, and with retina off this copy is drawn in place of the full image.
    button.getResampledAssets();
    EXPECT_TRUE (button.resamplingFinished.load());
    EXPECT_EQ (button.resampledOnImage.getWidth(), 5);
    EXPECT_TRUE (pixelOf (button, 10, 10).isTransparent()); // the 5 px copy at the origin
    button.setIsRetina (true);
    EXPECT_EQ (pixelOf (button, 10, 10), juce::Colours::green);
}

TEST (FourPositionPngSwitchKnob, AClickAdvancesAndWrapsThroughTheRangeAndADragDoesNotStep)
{
    // The frame is the value less one, cut to a whole number and kept within 0 to 3: 2.5 gives 1,
    // while 0 and 7 are held at the ends.
    const std::pair<double, int> frames[] = { { 0.0, 0 }, { 1.0, 0 }, { 2.5, 1 }, { 4.0, 3 }, { 7.0, 3 } };
    for (auto [value, frame] : frames)
        EXPECT_EQ (FourPositionPngSwitchKnob::frameIndexForValue (value), frame) << value;

    FourPositionPngSwitchKnob knob ("mode");
    knob.setRange (1.0, 4.0, 1.0);
    knob.setBoundsFloat (0.0f, 0.0f, 40.0f, 40.0f);
    knob.setVisible (true);
    knob.setValue (3.0);

    knob.mouseDown (syntheticMouseEvent (knob, leftButton, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    // The release is 1 px away from the press and still counts as a click, taking the value from 3
    // to 4.
    knob.mouseUp (syntheticMouseEvent (knob, {}, { 20.0f, 21.0f }, { 20.0f, 20.0f }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 4.0);
    knob.mouseDown (syntheticMouseEvent (knob, leftButton, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    knob.mouseUp (syntheticMouseEvent (knob, {}, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0); // 0 is outside the range

    knob.mouseUp (syntheticMouseEvent (knob, {}, { 20.0f, 5.0f }, { 20.0f, 20.0f }, 1, true));
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0); // 15 px of 40: a drag
    // A release with Alt held does not step either.
    knob.mouseUp (syntheticMouseEvent (knob, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
}
