/*
 * Covers the value labels that pop up beside knobs, sliders and faders, from number formatting
 * through showing and hiding to placement, and ends with the main knob's frames and keys. Instead
 * of waiting for a message loop, the pop-up tests call the mouse handlers and timerCallback()
 * directly, in the order a user would cause them. Two timers take part: one on the control shows
 * the label after hovering, and one on the label ends a timed hide, which hidePending marks as
 * due. The static switches that turn pop-ups off are set back to true after use.
 */
#include <gtest/gtest.h>

#include "KX_core/value_popups/InvertedRangeSlider.h"
#include "KX_core/value_popups/KXPopupLabelKnob.h"
#include "KX_core/value_popups/PopupLabelAttachment.h"
#include "KX_core/value_popups/PopupLabelSlider.h"
#include "KX_core/value_popups/ValueLabelText.h"
#include "Tonewick_core/widgets/HorizontalFader.h"
#include "Tonewick_core/widgets/MainKnob.h"
#include "common/TestProcessorBase.h"
#include "widget_kit_controls/SyntheticMouse.h"

#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Formatting

struct FormatCase
{
    float value;
    // Applied before rounding, so 0.5 with a multiplier of 100 and no decimals reads "50".
    float multiplier;
    int decimals;
    // Drops at most one zero and leaves a digit after the point: "1.50" becomes "1.5", but "2.00"
    // becomes "2.0".
    bool strip;
    const char* expected;
};

TEST (ValueLabelText, ShowsTheRoundedValueAndStripsOneTrailingZero)
{
    // Rounding follows the decimal number as written, not the exact float: 1.005f is stored as
    // about 1.004999995, yet must read "1.01". Negative halves round away from zero, as in -1.235
    // to "-1.24", and a value that rounds to zero loses its minus sign. With no decimals there is
    // nothing to strip, so "10" keeps its zero.
    const FormatCase cases[] = {
        { 1.239f, 1.0f, 2, true, "1.24" },   { 1.5f, 1.0f, 2, true, "1.5" },     { 2.0f, 1.0f, 2, true, "2.0" },
        { 2.0f, 1.0f, 2, false, "2.00" },    { 4.65f, 1.0f, 1, false, "4.7" },   { 0.999f, 1.0f, 1, false, "1.0" },
        { 0.94f, 1.0f, 1, false, "0.9" },    { -1.234f, 1.0f, 2, false, "-1.23" }, { -1.235f, 1.0f, 2, false, "-1.24" },
        { 1.005f, 1.0f, 2, false, "1.01" },  { 9.96f, 1.0f, 1, false, "10.0" },  { 99.995f, 1.0f, 2, true, "100.0" },
        { -0.004f, 1.0f, 2, false, "0.00" }, { 0.5f, 100.0f, 0, false, "50" },   { 10.0f, 1.0f, 0, true, "10" },
        { 1.0f, 1.0f, 1, true, "1.0" },      { 0.0f, 1.0f, 2, true, "0.0" },     { 123456.0f, 1.0f, 1, false, "123456.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatValueLabelText (c.value, c.multiplier, c.decimals, c.strip), juce::String (c.expected))
            << c.value << " x" << c.multiplier << " with " << c.decimals << " decimals";

    // NaN and infinity have no digits to show and give a dash.
    EXPECT_EQ (formatValueLabelText (std::numeric_limits<float>::quiet_NaN(), 1.0f, 2, true), "-");
    EXPECT_EQ (formatValueLabelText (std::numeric_limits<float>::infinity(), 1.0f, 2, true), "-");
}

TEST (KXSliderValueLabel, UsesTheTextFunctionWhenSetAndPaintsNoRingWithATransparentOutline)
{
    KXSliderValueLabel label (juce::Colours::white, juce::Colours::black, juce::Colours::red, 0.75f);
    label.numDecimals = 1;
    label.stripTrailingZero = false;
    label.valueMultiplier = 10.0f;
    // 0.465 × 10 = 4.65, which one decimal shows as "4.7".
    label.setValue (0.465f);
    EXPECT_EQ (label.valueText, "4.7");

    // Once set, this function replaces the built-in formatting and receives the value without the
    // multiplier. The multiplier is still 10 here, yet -3 reads "-3.0 dB" and not "-30.0 dB".
    label.textFromValue = [] (float v, int decimals) { return juce::String (v, decimals) + " dB"; };
    label.setValue (-3.0f);
    EXPECT_EQ (label.valueText, "-3.0 dB");

    label.setBoundsFloat (0.0f, 0.0f, 100.0f, 40.0f);
    // The text is emptied so that no glyph can cover the sampled pixel. At 40 px height the ring
    // runs from 2.4 to 6 px inside the edge, which puts x = 4 on it.
    label.valueText = {};
    // The ring sits 0.06 .. 0.15 of the height inside the edge: at y = 4 on the left half-height.
    EXPECT_EQ (pixelOf (label, 4, 20), juce::Colours::red);
    // Without a ring the black background must reach this far out, leaving no gap where the ring
    // was.
    label.outlineColour = juce::Colours::transparentBlack;
    EXPECT_EQ (pixelOf (label, 4, 20), juce::Colours::black);
}

// ---------------------------------------------------------------------------------------------
// Knob pop-up state machine

namespace
{
// Places a knob and its hidden label in one parent, with round sizes so that the expected label
// positions can be worked out by hand.
struct KnobFixture : public ::testing::Test
{
    KnobFixture()
    {
        parent.setBounds (0, 0, 400, 400);
        parent.addAndMakeVisible (knob);
        // The label is added hidden, and to the knob's own parent, because its bounds are computed
        // in that parent's coordinates.
        parent.addChildComponent (label);
        knob.valueLabel = &label;
        knob.setRange (0.0, 10.0);
        knob.setBoundsFloat (100.0f, 200.0f, 50.0f, 40.0f);
        label.labelWidth = 30.0f;
        label.labelHeight = 10.0f;
        label.labelGap = 2.0f;
        label.numDecimals = 1;
        label.stripTrailingZero = false;
    }

    // The switch is static and shared by all knobs of this class, so it is restored after each
    // test, including one that failed half-way.
    ~KnobFixture() override { KXPopupLabelKnob::shouldDisplayPopupLabels = true; }

    // Declared first and therefore destroyed last, so the knob and the label can still detach
    // themselves from it.
    juce::Component parent;
    KXPopupLabelKnob knob { "Gain" };
    KXSliderValueLabel label { juce::Colours::white, juce::Colours::black, juce::Colours::grey, 0.75f };
};
} // namespace

TEST_F (KnobFixture, HoverShowsTheLabelAfterTheTimerAndLeavingHidesIt)
{
    EXPECT_EQ (knob.getName(), "Gain");
    // No notification is sent, so the text expected below has to be produced by showing the label,
    // not by a value change.
    knob.setValue (4.65, juce::dontSendNotification);
    knob.mouseEnter (syntheticMouseEvent (knob));
    EXPECT_TRUE (knob.isTimerRunning());
    EXPECT_FALSE (label.isVisible());

    // Stands in for the hover delay running out. The callback also stops the timer, so it does not
    // keep firing while the label is up.
    knob.timerCallback();
    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.valueText, "4.7");
    EXPECT_FLOAT_EQ (label.localFloatBounds.getWidth(), 30.0f);
    // x = 100 + 0.44 × 50 - 30 / 2 = 107 and y = 200 - 0.12 × 40 - 2 - 10 = 183.2. The integer
    // bounds enclose 183.2 to 193.2, so a 10 px label takes 11 px, while localFloatBounds keeps
    // the exact size.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (107, 183, 30, 11)); // x 107, y 183.2

    knob.mouseExit (syntheticMouseEvent (knob));
    EXPECT_FALSE (label.isVisible());
}

TEST_F (KnobFixture, TimerHidesAVisibleLabelOnceTheMouseIsGone)
{
    // The label is made visible by hand, without a hover. The same callback that shows a hidden
    // label must take down a visible one when the pointer is elsewhere.
    label.setVisible (true);
    knob.timerCallback(); // the real pointer is not over the knob
    EXPECT_FALSE (label.isVisible());
}

TEST_F (KnobFixture, PressShowsDragKeepsAndReleaseHides)
{
    int presses = 0;
    knob.additionalOnMouseDown = [&] { ++presses; };
    knob.mouseEnter (syntheticMouseEvent (knob));
    // A press does not wait for the hover delay: it stops the running timer and shows the label at
    // once, with no timed hide.
    knob.mouseDown (syntheticMouseEvent (knob, leftButton));
    EXPECT_EQ (presses, 1);
    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_TRUE (label.isVisible());
    EXPECT_FALSE (label.hidePending);

    // y = -30 is above the knob, so the label has to stay for the whole drag and not just while
    // the pointer is over the knob.
    knob.mouseDrag (syntheticMouseEvent (knob, leftButton, { 1.0f, -30.0f }));
    EXPECT_TRUE (label.isVisible());
    knob.mouseUp (syntheticMouseEvent (knob, {}, { 1.0f, -30.0f }));
    EXPECT_FALSE (label.isVisible());
}

TEST_F (KnobFixture, AltClickPinsTheLabelFor400MillisecondsUnlessADragFollows)
{
    // With Alt held the label is shown and a hide is scheduled on the label's own timer, so it
    // goes away even if no other event follows.
    knob.mouseDown (syntheticMouseEvent (knob, altLeftButton));
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (label.hidePending);
    EXPECT_EQ (label.getTimerInterval(), 400);

    knob.mouseExit (syntheticMouseEvent (knob)); // a pinned label survives leaving
    EXPECT_TRUE (label.isVisible());
    // Plays the end of the 400 ms. The label hides itself and clears hidePending, leaving the
    // state ready for the next press.
    label.timerCallback();
    EXPECT_FALSE (label.isVisible());
    EXPECT_FALSE (label.hidePending);

    knob.mouseDown (syntheticMouseEvent (knob, altLeftButton));
    // A drag means the user is still adjusting, so the pending hide is cancelled and its timer
    // stopped; otherwise the label would vanish in mid-drag.
    knob.mouseDrag (syntheticMouseEvent (knob, altLeftButton, { 1.0f, -10.0f }));
    EXPECT_FALSE (label.hidePending);
    EXPECT_FALSE (label.isTimerRunning());

    // Releasing with Alt held schedules the timed hide again instead of hiding at once as a plain
    // release does.
    knob.mouseUp (syntheticMouseEvent (knob, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    EXPECT_TRUE (label.hidePending);
}

TEST_F (KnobFixture, WithPopupsSwitchedOffTheLabelStaysHiddenButItsTextFollowsTheValue)
{
    // Hover, press, drag and double-click are each tried, because each of them could show the
    // label by its own route.
    KXPopupLabelKnob::shouldDisplayPopupLabels = false;
    knob.mouseEnter (syntheticMouseEvent (knob));
    knob.timerCallback();
    EXPECT_FALSE (label.isVisible());
    knob.mouseDown (syntheticMouseEvent (knob, leftButton));
    knob.mouseDrag (syntheticMouseEvent (knob, leftButton, { 1.0f, -20.0f }));
    EXPECT_FALSE (label.isVisible());
    knob.mouseDoubleClick (syntheticMouseEvent (knob, leftButton));
    EXPECT_FALSE (label.isVisible());

    // The synchronous notification runs the handler before setValue() returns, so the text can be
    // checked at once. 7.25 is exact in binary, a true tie, and it rounds up to "7.3".
    knob.setValue (7.25, juce::sendNotificationSync);
    EXPECT_EQ (label.valueText, "7.3");
}

TEST_F (KnobFixture, AValueChangeUpdatesWithoutShowingAndCancelsATimedHide)
{
    int extras = 0;
    // The knob's own value handler updates the label, so additional work is hooked in here and
    // runs alongside it, once per change.
    knob.onValueChangeExtra = [&] { ++extras; };
    knob.setValue (3.0, juce::sendNotificationSync); // a host change through an attachment
    EXPECT_FALSE (label.isVisible());
    EXPECT_EQ (label.valueText, "3.0");
    EXPECT_EQ (extras, 1);

    // The double-click shows the label with a timed hide. The change to 5.0 then cancels that hide
    // but leaves the label up, whereas the earlier change did not bring up a hidden one.
    knob.mouseDoubleClick (syntheticMouseEvent (knob, leftButton));
    EXPECT_TRUE (label.hidePending);
    knob.setValue (5.0, juce::sendNotificationSync);
    EXPECT_FALSE (label.hidePending);
    EXPECT_TRUE (label.isVisible());
}

TEST_F (KnobFixture, TheReservedChordLeavesTheReleaseAlone)
{
    // Only the release carries the chord, so it is the modifiers at that moment that count. The
    // knob skips its release handling, and the label from the press stays visible.
    knob.mouseDown (syntheticMouseEvent (knob, leftButton));
    knob.mouseUp (syntheticMouseEvent (knob, reservedChordLeftButton()));
    EXPECT_TRUE (label.isVisible());

    // A plain Ctrl-click is not the chord: it reaches the slider and hides the label as usual.
    knob.mouseDown (syntheticMouseEvent (knob, ctrlLeftButton));
    knob.mouseUp (syntheticMouseEvent (knob, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (label.isVisible());
}

TEST_F (KnobFixture, ADisabledKnobOrOneWithoutLabelNeverShowsOne)
{
    // Neither the press nor the timer may show a label on a disabled knob, although valueLabel is
    // set.
    knob.setEnabled (false);
    knob.mouseDown (syntheticMouseEvent (knob, leftButton));
    knob.timerCallback();
    EXPECT_FALSE (label.isVisible());

    knob.setEnabled (true);
    // A knob may have no label at all, so each handler has to cope with a null pointer here.
    knob.valueLabel = nullptr;
    knob.mouseEnter (syntheticMouseEvent (knob));
    knob.timerCallback();
    knob.mouseDown (syntheticMouseEvent (knob, leftButton));
    EXPECT_FALSE (label.isVisible());
}

TEST_F (KnobFixture, LabelBelowTheKnob)
{
    knob.placeLabelBelow = true;
    knob.placeValueLabel();
    // The label's top is 200 + 40 + 4.8 + 2 = 246.8. getY() holds only whole pixels and
    // localFloatBounds the fraction left over, so the two are added to get the exact position.
    EXPECT_FLOAT_EQ ((float) label.getY() + label.localFloatBounds.getY(), 200.0f + 40.0f + 0.12f * 40.0f + 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Slider, fader, attachment

TEST (PopupLabelSlider, WithoutALabelHoveringDoesNothingAndWithOneTheTimerShowsIt)
{
    juce::Component parent;
    parent.setBounds (0, 0, 300, 100);
    PopupLabelSlider slider;
    parent.addAndMakeVisible (slider);
    slider.setBoundsFloat (50.0f, 50.0f, 200.0f, 20.0f);
    slider.mouseEnter (syntheticMouseEvent (slider));
    slider.timerCallback(); // no label: nothing

    KXSliderValueLabel label (juce::Colours::white, juce::Colours::black, juce::Colours::grey, 0.75f);
    // Added after the label and therefore in front of it. Showing the label must bring it to the
    // front, or this sibling could cover it.
    juce::Component other;
    parent.addChildComponent (label);
    parent.addAndMakeVisible (other);
    slider.valueLabel = &label;
    label.labelWidth = 40.0f;
    label.labelHeight = 10.0f;
    label.labelGap = 0.0f;

    slider.timerCallback();
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (&label), parent.getNumChildComponents() - 1);
    // The left edge is at 50 and the label is 40 px wide, so x = 50 - 20 = 30.
    EXPECT_EQ (label.getX(), 30); // centred on the slider's left edge with the default factors

    // A drag only updates: it neither re-shows the label nor cancels a timed hide.
    slider.mouseDoubleClick (syntheticMouseEvent (slider, leftButton));
    EXPECT_TRUE (label.hidePending);
    // This differs from the knob, where a drag cancels the timed hide.
    slider.mouseDrag (syntheticMouseEvent (slider, leftButton, { 100.0f, 1.0f }));
    EXPECT_TRUE (label.hidePending);
}

TEST (HorizontalFader, HandleAndLabelFollowTheValue)
{
    juce::Component parent;
    parent.setBounds (0, 0, 500, 200);
    HorizontalFader fader ("Input");
    KXSliderValueLabel label (juce::Colours::white, juce::Colours::black, juce::Colours::grey, 0.75f);
    parent.addAndMakeVisible (fader);
    parent.addChildComponent (label);
    fader.valueLabel = &label;
    label.labelWidth = 20.0f;
    label.labelHeight = 10.0f;
    label.labelGap = 5.0f;
    fader.setRange (0.0, 1.0);
    fader.setBoundsFloat (100.0f, 100.0f, 200.0f, 20.0f);
    fader.setValue (0.5, juce::dontSendNotification);

    EXPECT_EQ (fader.getName(), "Input");
    // The area is in the fader's own coordinates: at 0.5 the 20 px handle is centred on 100, half
    // of the 200 px width.
    EXPECT_EQ (fader.handleArea(), juce::Rectangle<float> (90.0f, 0.0f, 20.0f, 20.0f));

    fader.placeValueLabel();
    // anchor = 100 + (200 - 15) * 0.5 + 0 + 7.5 = 200; label centred on it, above with the gap.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (190, 85, 20, 10));
}

TEST (PopupLabelAttachment, ChainsTheSlidersOwnHandlerAndRestoresItWhenDestroyed)
{
    juce::Component parent;
    parent.setBounds (0, 0, 300, 300);
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    slider.setBounds (100, 100, 50, 50);
    int ownCalls = 0;
    slider.onValueChange = [&] { ++ownCalls; };

    {
        // The attachment creates its label in the slider's parent, so the slider must already have
        // been added to one. The inner scope ends its life before the final checks.
        PopupLabelAttachment attachment (slider);
        attachment.label->numDecimals = 1;
        ASSERT_EQ (attachment.label->getParentComponent(), &parent);
        EXPECT_FALSE (attachment.label->isVisible());
        EXPECT_FALSE (attachment.label->stripTrailingZero);

        // The slider's own handler and the label update must both run from this single change, the
        // own handler exactly once.
        slider.setValue (3.0, juce::sendNotificationSync);
        EXPECT_EQ (ownCalls, 1);
        EXPECT_EQ (attachment.label->valueText, "3.0");

        attachment.mouseEnter (syntheticMouseEvent (slider));
        attachment.timerCallback();
        EXPECT_TRUE (attachment.label->isVisible());
        // x = 100 + 0.44 * 50 - 30, y = 100 - 6 - 5 - 25 (the default 60 x 25 label, gap 5)
        EXPECT_EQ (attachment.label->getBounds(), juce::Rectangle<int> (92, 64, 60, 25));

        attachment.mouseUp (syntheticMouseEvent (slider));
        EXPECT_FALSE (attachment.label->isVisible());

        // With the shared switch off, neither a press nor the timer shows the label. It is set
        // back here because later tests would otherwise inherit it.
        PopupLabelAttachment::globalPopupLabelsEnabled = false;
        attachment.mouseDown (syntheticMouseEvent (slider, leftButton));
        attachment.timerCallback();
        EXPECT_FALSE (attachment.label->isVisible());
        PopupLabelAttachment::globalPopupLabelsEnabled = true;
    }

    // Only the slider is left, so the label went with the attachment. The next change must reach
    // the slider's original handler once and nothing belonging to the destroyed attachment.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    slider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (ownCalls, 2);
}

TEST (PopupLabelAttachment, ResizingTheSliderSizesTheLabelFromTheEditorHeight)
{
    struct Editor : juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (1000, 1000); }
    };

    test_support::TestProcessorBase processor;
    Editor editor (processor);
    juce::Slider slider;
    editor.addAndMakeVisible (slider);
    // Created before the slider gets its bounds, because the label's size is worked out when the
    // slider is resized.
    PopupLabelAttachment attachment (slider);
    slider.setBounds (10, 10, 50, 50);

    EXPECT_FLOAT_EQ (attachment.labelHeight, 45.5f); // 1000 × 0.035 × 1.3
    EXPECT_FLOAT_EQ (attachment.label->labelWidth, 1.76f * 45.5f);
    EXPECT_FLOAT_EQ (attachment.label->labelGap, 0.2f * 45.5f);

    // This parent is not inside an editor, so there is no editor height to scale from and the
    // label keeps its default height of 25.
    juce::Component loose;
    juce::Slider outside;
    loose.addAndMakeVisible (outside);
    PopupLabelAttachment unchanged (outside);
    outside.setBounds (0, 0, 30, 30);
    EXPECT_FLOAT_EQ (unchanged.labelHeight, 25.0f);
}

TEST (InvertedRangeSlider, TopOfTheRangeSitsAtTheStartOfTheTrack)
{
    InvertedRangeSlider<juce::Slider> slider;
    slider.setRange (0.0, 1.0);
    // The usual proportion is mirrored: 0.25 in a range of 0 to 1 lands at 1 - 0.25 = 0.75. The
    // conversion back has to mirror too, or a dragged thumb would not match its value.
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (1.0), 0.0);
    EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (0.25), 0.75);
    EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (0.0), 1.0);
}

// ---------------------------------------------------------------------------------------------
// Main knob

TEST (MainKnob, LoadsOneFramePerNumberAndPicksTheFrameByTravel)
{
    // The second argument is the last frame number, not a count: 0 to 126 makes 127 frames, and -1
    // loads none.
    MainKnob knob ("DialWithRef0", 126);
    EXPECT_EQ (knob.getNormalImages().size(), 127);
    EXPECT_EQ (MainKnob::frameIndexForProportion (126, 1.0), 126);
    EXPECT_EQ (MainKnob::frameIndexForProportion (126, 0.5), 63);
    // The index is cut off, not rounded, so the last frame appears only at full travel: just below
    // 1.0 the product is slightly under 126 and gives 125.
    EXPECT_EQ (MainKnob::frameIndexForProportion (126, std::nextafter (1.0, 0.0)), 125);

    MainKnob none ("DialWithRef0", -1);
    EXPECT_EQ (none.getNormalImages().size(), 0);
}

TEST (MainKnob, DrawsTheFrameOfItsValueStretchedOrResampled)
{
    // Loads no pictures, so the three frames added below are the whole strip and take indices 0 to
    // 2.
    MainKnob knob ("NoSuchStrip", -1);
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };

    for (auto colour : colours)
    {
        juce::Image frame (juce::Image::ARGB, 4, 4, true);
        frame.clear (frame.getBounds(), colour);
        knob.normalImages.add (new juce::Image (frame));
    }

    // Has to match the frames added by hand, since the index is travel × last number: 0.5 × 2 = 1
    // picks green and 1.0 × 2 = 2 picks blue.
    knob.lastFrameNumber = 2;
    knob.setRange (0.0, 1.0);
    knob.setBoundsFloat (0.0f, 0.0f, 20.0f, 20.0f);
    knob.setValue (0.5, juce::dontSendNotification);
    EXPECT_EQ (pixelOf (knob, 10, 10), juce::Colours::green);
    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_TRUE (nearlyEqual (pixelOf (knob, 18, 18), juce::Colours::blue));

    // Re-sampled frames are drawn unscaled, and only off a retina display.
    knob.setIsRetina (false);
    knob.setUIScale (0.5);
    knob.resampleFrames ([] (const juce::Image& image, int w, int h) { return image.rescaled (w, h); });
    knob.setResamplingFinished (true);
    // The 4 px frame at scale 0.5 gives a 2 px copy. Drawn unscaled, it covers pixel (1, 1) but
    // leaves (10, 10) empty.
    EXPECT_EQ (knob.getResampledImages()[2]->getWidth(), 2);
    EXPECT_TRUE (nearlyEqual (pixelOf (knob, 1, 1), juce::Colours::blue));
    EXPECT_TRUE (pixelOf (knob, 10, 10).isTransparent());
    knob.setIsRetina (true);
    EXPECT_EQ (pixelOf (knob, 10, 10), juce::Colours::blue);
}

TEST (MainKnob, KeysJumpToTheEndsTheDefaultAndStepByTheInterval)
{
    MainKnob knob ("NoSuchStrip", -1);
    knob.setRange (0.0, 10.0, 0.5);
    // The double-click value doubles as the target of the Delete key below.
    knob.setDoubleClickReturnValue (true, 5.0);
    knob.setValue (2.0);

    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_DOUBLE_EQ (knob.getValue(), 10.0);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.0);
    // One step is the slider's interval, so 0.0 becomes 0.5.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_DOUBLE_EQ (knob.getValue(), 5.0);
    // With a modifier held the key is not consumed: false lets it travel on to other components,
    // and the value stays put.
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::endKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_DOUBLE_EQ (knob.getValue(), 5.0);

    // An interval of zero gives no step size, so the page keys have nothing to do and are passed
    // on.
    knob.setRange (0.0, 10.0, 0.0);
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)));
}
