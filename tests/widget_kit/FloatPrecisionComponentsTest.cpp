/*
 * Tests widgets that are placed with float rectangles. setBoundsFloat gives the component
 * whole-pixel bounds that contain the rectangle and keeps the exact one, relative to those bounds,
 * in localFloatBounds. The mouse tests hand constructed events straight to the button, slider and
 * image. The other widget tests read what the constructors set for style, name, focus and
 * justification.
 */
#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "KX_core/widgets/OpalineLabel.h"
#include "KX_core/widgets/SVGImage.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Counts resized calls, through which a component learns that its float rectangle was set.
struct CountingComponent : FloatPrecisionComponent
{
    void resized() override { ++resizedCalls; }
    int resizedCalls = 0;
};
} // namespace

// Left and top edges are rounded down, right and bottom ones up. For x = 0.75 and width 0.5, the
// span 0.75 to 1.25 becomes 0 to 2, so the whole-pixel width is 2. The local origin is what the
// rounding added in front: -0.5 goes down to -1, which leaves 0.5.
TEST (FloatPrecisionPositioner, IntegerBoundsContainTheFloatRectangle)
{
    const struct
    {
        float x, y, w, h;
        juce::Rectangle<int> bounds;
        juce::Rectangle<float> local;
    } cases[] = {
        { 3.0f, 4.0f, 10.0f, 10.0f, { 3, 4, 10, 10 }, { 0.0f, 0.0f, 10.0f, 10.0f } },
        { -0.5f, 0.0f, 10.0f, 10.0f, { -1, 0, 11, 10 }, { 0.5f, 0.0f, 10.0f, 10.0f } },
        { 10.25f, 20.5f, 100.5f, 30.25f, { 10, 20, 101, 31 }, { 0.25f, 0.5f, 100.5f, 30.25f } },
        { 0.75f, -2.25f, 0.5f, 1.0f, { 0, -3, 2, 2 }, { 0.75f, 0.75f, 0.5f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        FloatPrecisionComponent component;
        component.setBoundsFloat (c.x, c.y, c.w, c.h);
        EXPECT_EQ (component.getBounds(), c.bounds) << c.x << ", " << c.y;
        EXPECT_EQ (component.localFloatBounds, c.local) << c.x << ", " << c.y;
    }
}

TEST (FloatPrecisionPositioner, AbsurdRectanglesSaturateInsteadOfOverflowing)
{
    FloatPrecisionComponent component;
    // Converting a float to an int that cannot hold it is undefined in C++, so such values have to
    // be limited first. The NaN in x below must not spoil the height, which still comes out as 10.
    component.setBoundsFloat (1.0e12f, 0.0f, 10.0f, std::numeric_limits<float>::infinity());
    EXPECT_GE (component.getHeight(), 0);
    component.setBoundsFloat (std::numeric_limits<float>::quiet_NaN(), 0.0f, 10.0f, 10.0f);
    EXPECT_EQ (component.getHeight(), 10);
}

// juce::Component::setBounds calls resized only when the size changes, but the float rectangle can
// move within the same whole-pixel bounds: 1.5 to 21.5 and 1.6 to 21.6 both give 1 to 22. Hence a
// repeated rectangle is expected to bring exactly one more call.
TEST (FloatPrecisionPositioner, ResizedRunsOnEveryCallEvenWithUnchangedBounds)
{
    CountingComponent component;
    EXPECT_EQ (component.localFloatBounds, juce::Rectangle<float>());

    component.setBoundsFloat (1.5f, 2.5f, 20.0f, 10.0f);
    const auto afterFirst = component.resizedCalls;
    EXPECT_GE (afterFirst, 1);

    component.setBoundsFloat (1.5f, 2.5f, 20.0f, 10.0f);
    EXPECT_EQ (component.resizedCalls, afterFirst + 1);
}

TEST (FloatPrecisionToggleButton, HostReservedChordDoesNotToggle)
{
    using juce::ModifierKeys;
    const struct
    {
        int modifiers;
        bool toggles;
    } cases[] = {
        { 0, true },
        { ModifierKeys::ctrlModifier, true },
        { ModifierKeys::commandModifier, true },
        { ModifierKeys::altModifier, true },
        { ModifierKeys::ctrlModifier | ModifierKeys::altModifier, false },
    };

    for (const auto& c : cases)
    {
        // A fresh button starts switched off, so its state after one click equals toggles.
        FloatPrecisionToggleButton button;
        button.setVisible (true); // a hidden button ignores the mouse
        button.setBoundsFloat (0.0f, 0.0f, 40.0f, 20.0f);
        const ModifierKeys mods (ModifierKeys::leftButtonModifier | c.modifiers);
        const auto e = widget_test::mouseEventOn (button, { 10.0f, 10.0f }, mods);
        button.mouseDown (e);
        // The release has to land inside the button, since JUCE buttons trigger on mouse-up by
        // default.
        button.mouseUp (e.withNewPosition (juce::Point<float> (10.0f, 10.0f)));
        EXPECT_EQ (button.getToggleState(), c.toggles) << "modifiers " << c.modifiers;
    }
}

TEST (FloatPrecisionSliders, HostReservedChordDoesNotMoveTheSlider)
{
    using juce::ModifierKeys;
    FloatPrecisionHorizontalSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.0);
    slider.setBoundsFloat (0.0f, 0.0f, 200.0f, 20.0f);

    const ModifierKeys chord (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    slider.mouseDown (widget_test::mouseEventOn (slider, { 150.0f, 10.0f }, chord));
    slider.mouseUp (widget_test::mouseEventOn (slider, { 150.0f, 10.0f }, chord));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);

    // The same press without the chord does move the slider, which shows that it was the chord
    // that held it at 0. Position 150 of 200 is past the middle, hence a value above 0.5.
    slider.mouseDown (widget_test::mouseEventOn (slider, { 150.0f, 10.0f }));
    slider.mouseUp (widget_test::mouseEventOn (slider, { 150.0f, 10.0f }));
    EXPECT_GT (slider.getValue(), 0.5);
}

TEST (FloatPrecisionSliders, StylesAndNames)
{
    FloatPrecisionRotarySlider knob ("Gain");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getName(), "Gain");
    EXPECT_EQ (knob.getTitle(), "Gain");
    EXPECT_TRUE (knob.getWantsKeyboardFocus());

    FloatPrecisionVerticalSlider vertical;
    EXPECT_EQ (vertical.getSliderStyle(), juce::Slider::LinearVertical);
    FloatPrecisionTextButton button;
    EXPECT_TRUE (button.getWantsKeyboardFocus());
}

TEST (Labels, NamesAndJustification)
{
    OpalineLabel named ("Gate Settings", juce::Justification::left);
    // The name is the text in lower case with _label appended, while the shown text keeps its
    // capitals.
    EXPECT_EQ (named.getName(), "gate settings_label");
    EXPECT_EQ (named.getText(), "Gate Settings");

    OpalineCentredLabel centred ("title", "Tuner");
    EXPECT_EQ (centred.getJustificationType(), juce::Justification::centred);

    FloatPrecisionLabel plain ("n", "t");
    EXPECT_EQ (plain.getJustificationType(), juce::Justification::left);

    juce::Font font;
    // The first two numbers are the centre: 50 - 40 / 2 = 30 and 20 - 10 / 2 = 15. The font takes
    // on the height of the box, 10.
    plain.setBoundsFloatCentredWithFont (50.0f, 20.0f, 40.0f, 10.0f, font);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (30, 15, 40, 10));
    EXPECT_FLOAT_EQ (plain.getFont().getHeight(), 10.0f);
}

TEST (SVGImage, MissingResourceDrawsNothingAndStillReportsClicks)
{
    SVGImage image ("icon", "no_such_resource_svg");
    // With drawable null, painting has nothing to draw with; the snapshot below runs through that
    // case.
    EXPECT_EQ (image.drawable, nullptr);
    image.setBoundsFloat (0.0f, 0.0f, 10.0f, 10.0f);

    int clicks = 0;
    image.onClick = [&] { ++clicks; };
    image.mouseUp (widget_test::mouseEventOn (image, { 5.0f, 5.0f }));
    EXPECT_EQ (clicks, 1);

    const auto snapshot = widget_test::snapshotOf (image);
    EXPECT_EQ (snapshot.getPixelAt (5, 5).getAlpha(), 0);
}
