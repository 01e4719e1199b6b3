/*
 * Draws single controls into small images and reads pixels back at places worked out from the
 * drawing geometry. The expected colour is mostly looked up in the scheme table, so a test pins
 * which entry is used and not its value. Each drawing starts on a fresh image, which keeps one
 * state from showing through in the next. Look-and-feel methods are called directly, except in the
 * last test, which takes snapshots of a real component.
 */
#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"
#include "Tonewick_core/look_and_feel/BaseLookAndFeel.h"
#include "Tonewick_core/look_and_feel/KnobLookAndFeels.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::Image blankImage (int w, int h, juce::Colour background = juce::Colours::transparentBlack)
{
    // The last argument clears the image, so pixels that are not drawn on read as alpha 0. An
    // opaque background suits controls painted with partial alpha, whose blended colour can then
    // be worked out.
    juce::Image image (juce::Image::ARGB, w, h, true);
    if (! background.isTransparent())
        image.clear (image.getBounds(), background);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 1)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Segments lit in a seven-segment meter drawn 140 wide: sampled at each segment's centre. */
template <typename LookAndFeel>
int litSegments (LookAndFeel& lookAndFeel, float level, juce::Colour lit)
{
    auto image = blankImage (140, 10);
    juce::Graphics g (image);
    lookAndFeel.drawLevelMeter (g, 140, 10, level);

    int count = 0;
    // Segments are 14 wide with gaps of 7, since 7 x 14 + 6 x 7 = 140. They start 21 apart, so the
    // centres lie at 7, 28, 49 and so on up to 133.
    for (int i = 0; i < 7; ++i)
        count += near (image.getPixelAt (i * 21 + 7, 5), lit) ? 1 : 0;
    return count;
}

/** Whether anything is drawn within `reach` pixels of a point. */
bool drawnNear (const juce::Image& image, float x, float y, int reach = 2)
{
    // A reach of 2 searches a 5 x 5 square, while 0 tests one pixel with the lower alpha limit of
    // 20. Pixels beyond the image read as transparent, so they count as not drawn.
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.getPixelAt (juce::roundToInt (x) + dx, juce::roundToInt (y) + dy).getAlpha() > (reach == 0 ? 20 : 40))
                return true;
    return false;
}
} // namespace

TEST (BaseLookAndFeel, ColourIdsComeFromTheProductScheme)
{
    // The template argument selects the scheme, and the ids have to be filled from it by
    // construction alone.
    BaseLookAndFeel<TonewickColors> lookAndFeel;
    const TonewickColors c;
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), c[74]);
    EXPECT_EQ (lookAndFeel.findColour (juce::ListBox::backgroundColourId), c[0]);
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId), c[59]);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), c[3]);
}

TEST (BaseLookAndFeel, TextButtonFillIgnoresTheGivenColourAndFollowsItsState)
{
    BaseLookAndFeel<TonewickColors> lookAndFeel;
    const TonewickColors c;
    juce::TextButton button ("name");
    button.setSize (100, 40);

    const struct
    {
        bool highlighted, down;
        // Pressed wins over highlighted: with both set, entry 32 is expected, as for pressed
        // alone.
        int entry;
    } cases[] = { { false, false, 34 }, { true, false, 33 }, { false, true, 32 }, { true, true, 32 } };

    for (const auto& k : cases)
    {
        auto image = blankImage (100, 40);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::hotpink, k.highlighted, k.down);
        EXPECT_EQ (image.getPixelAt (8, 20), c[k.entry]) << k.highlighted << k.down;
    }
}

TEST (BaseLookAndFeel, ToggleLooksTheSameOnAndOff)
{
    BaseLookAndFeel<TonewickColors> lookAndFeel;
    juce::ToggleButton toggle ("t");
    toggle.setSize (100, 30);

    auto draw = [&] (bool state)
    {
        toggle.setToggleState (state, juce::dontSendNotification);
        // On a transparent image the fill would keep its own colour and a partial alpha; the black
        // behind it turns the result into an opaque blend.
        auto image = blankImage (100, 30, juce::Colours::black);
        juce::Graphics g (image);
        lookAndFeel.drawToggleButton (g, toggle, false, false);
        return image.getPixelAt (6, 15);
    };

    EXPECT_EQ (draw (false), draw (true));
    EXPECT_TRUE (near (draw (false), juce::Colour (16, 16, 16))); // entry 12 (40, 40, 40) at alpha 0.4 over black
}

TEST (BaseLookAndFeel, TickBoxesAndTextEditors)
{
    BaseLookAndFeel<TonewickColors> lookAndFeel;
    juce::ToggleButton owner;

    auto tick = [&] (bool ticked)
    {
        auto image = blankImage (40, 40);
        juce::Graphics g (image);
        lookAndFeel.drawTickBox (g, owner, 0.0f, 0.0f, 40.0f, 40.0f, ticked, true, false, false);
        return image;
    };

    EXPECT_EQ (tick (true).getPixelAt (20, 20), TonewickColors()[74]);
    EXPECT_EQ (tick (false).getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_GT (tick (false).getPixelAt (6, 20).getAlpha(), 100); // the outline, 4.8 + 1.4 in

    // The background depends on the editor's name: pitchValueEditor gets none, while the other one
    // is filled black.
    juce::TextEditor pitch ("pitchValueEditor"), other ("name");
    for (auto* editor : { &pitch, &other })
        editor->setSize (100, 30);

    auto fill = [&] (juce::TextEditor& editor)
    {
        auto image = blankImage (100, 30);
        juce::Graphics g (image);
        lookAndFeel.fillTextEditorBackground (g, 100, 30, editor);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, editor);
        // The middle is well away from the outline drawn just before, so it shows the fill.
        return image.getPixelAt (50, 15);
    };

    EXPECT_EQ (fill (pitch).getAlpha(), 0);
    EXPECT_EQ (fill (other), juce::Colours::black);
}

TEST (BaseLookAndFeel, CategoryMenuItemsGetAChevronAndOthersDoNot)
{
    BaseLookAndFeel<TonewickColors> lookAndFeel;
    const TonewickColors c;

    auto draw = [&] (const juce::String& text, bool highlighted)
    {
        auto image = blankImage (200, 30);
        juce::Graphics g (image);
        // The submenu flag is true for both texts, so it is _category in the text that brings the
        // chevron, not the flag.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, highlighted, false, true, text, {}, nullptr, nullptr);
        return image;
    };

    // The chevron's tip: s = 9, a = 5.4, x0 = 200 - 9.72, tip at (x0 + a, 15).
    const auto tipX = 200.0f - 1.8f * 5.4f + 5.4f;
    // tipX is 200 - 9.72 + 5.4 = 195.68, so column 195 is read. The chevron has to differ there
    // from entry 3, the plain row background.
    EXPECT_TRUE (drawnNear (draw ("Clean_category", false), tipX, 15.0f) && draw ("Clean_category", false).getPixelAt ((int) tipX, 15) != c[3]);
    EXPECT_EQ (draw ("Clean", false).getPixelAt ((int) tipX, 15), c[3]);
    EXPECT_EQ (draw ("Clean", true).getPixelAt (1, 1), c[2]);
    EXPECT_EQ (draw ("Clean", false).getPixelAt (1, 1), c[3]);
}

TEST (BaseLookAndFeel, ClosedComboBoxIsDarkWithADownwardCaret)
{
    BaseLookAndFeel<TonewickColors> lookAndFeel;
    juce::ComboBox box;
    box.setSize (200, 40);

    auto image = blankImage (200, 40);
    juce::Graphics g (image);
    // The button rectangle is passed as zeros, so the caret has to be placed from the overall
    // size.
    lookAndFeel.drawComboBox (g, 200, 40, false, 0, 0, 0, 0, box);
    EXPECT_EQ (image.getPixelAt (20, 20), TonewickColors()[0]);

    // Caret: s = 8.8, a = 18.48, x0 = 200 - 33.264, top = 15.6, bottom = 24.4; the tip points down.
    const auto middle = 200.0f - 1.8f * 18.48f + 9.24f;
    // middle is 200 - 33.264 + 9.24 = 175.976, so column 175 is read. Row 24 holds the tip, which
    // ends at 24.4 and is blended by antialiasing, hence the tolerance of 80. Row 14 lies above
    // the caret's top and must still show the background.
    EXPECT_TRUE (near (image.getPixelAt ((int) middle, 24), TonewickColors()[74], 80));
    EXPECT_EQ (image.getPixelAt ((int) middle, 14), TonewickColors()[0]);
}

// Segments up to and including round (7 x level) are lit: silence lights the first, so a meter
// that works reads differently from one that is not drawn; only a level below -1/14 lights none.
TEST (LevelMeters, SilenceLightsTheFirstSegmentAndFullScaleLightsAll)
{
    BaseLookAndFeel<TonewickColors> base;
    KXSettingsLookAndFeel settings;
    const auto baseLit = TonewickColors()[62];
    const auto settingsLit = KXColors()[44];

    // Traced: 0.3 x 7 = 2.1 rounds to 2, so segments 0 to 2 are lit, three in all. 11 / 14 x 7 =
    // 5.5 rounds up to 6, which is enough for all seven. -0.05 x 7 = -0.35 rounds to 0 and keeps
    // the first one lit, while -0.08 x 7 = -0.56 rounds to -1 and lights none. Above full scale
    // the count stays at 7.
    const struct
    {
        float level;
        int lit;
    } cases[] = { { -0.5f, 0 },       { -0.08f, 0 }, { -0.05f, 1 }, { 0.0f, 1 }, { 0.05f, 1 },           { 1.0f / 7.0f, 2 },
                  { 0.3f, 3 },        { 0.5f, 5 },   { 0.75f, 6 },  { 11.0f / 14.0f, 7 }, { 1.0f, 7 }, { 1.5f, 7 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (litSegments (base, c.level, baseLit), c.lit) << "level " << c.level;
        EXPECT_EQ (litSegments (settings, c.level, settingsLit), c.lit) << "level " << c.level;
    }
}

TEST (KnobLookAndFeels, ArcsFollowTheirOrigin)
{
    const TonewickColors scheme;
    UnipolarKnobLookAndFeel unipolar (scheme);
    PanknobLookAndFeel pan (scheme);
    juce::Slider slider;
    slider.setSize (100, 100);
    // Taking the angles from the slider gives the drawing and arcPoint the same travel.
    const auto params = slider.getRotaryParameters();
    const auto start = params.startAngleRadians, end = params.endAngleRadians;

    auto draw = [&] (juce::LookAndFeel_V4& lookAndFeel, float position)
    {
        auto image = blankImage (100, 100);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, position, start, end, slider);
        return image;
    };

    // Points on the arc's circle (radius 45 + 4, the ring at 46.5) at a fraction of the travel.
    auto arcPoint = [&] (float fraction)
    {
        // Angles run clockwise from twelve o'clock, hence the sine for x and the subtracted cosine
        // for y.
        const auto a = start + fraction * (end - start);
        return juce::Point<float> (50.0f + 49.0f * std::sin (a), 50.0f - 49.0f * std::cos (a));
    };

    const auto quarter = arcPoint (0.12f);
    // The unipolar arc begins where the travel begins: at position 0 it has no length, and at 0.5
    // it covers the point at 0.12.
    EXPECT_FALSE (drawnNear (draw (unipolar, 0.0f), quarter.x, quarter.y, 0));
    EXPECT_TRUE (drawnNear (draw (unipolar, 0.5f), quarter.x, quarter.y, 0));

    const auto leftOfCentre = arcPoint (0.4f), rightOfCentre = arcPoint (0.6f);
    // The pan arc begins in the middle. At 0.5 it has no length, at 0.3 it spans 0.3 to 0.5 and so
    // covers 0.4 but not 0.6, and at 0.7 it covers 0.6.
    EXPECT_FALSE (drawnNear (draw (pan, 0.5f), leftOfCentre.x, leftOfCentre.y, 0));
    EXPECT_FALSE (drawnNear (draw (pan, 0.5f), rightOfCentre.x, rightOfCentre.y, 0));
    EXPECT_TRUE (drawnNear (draw (pan, 0.3f), leftOfCentre.x, leftOfCentre.y, 0));
    EXPECT_FALSE (drawnNear (draw (pan, 0.3f), rightOfCentre.x, rightOfCentre.y, 0));
    EXPECT_TRUE (drawnNear (draw (pan, 0.7f), rightOfCentre.x, rightOfCentre.y, 0));

    EXPECT_EQ (unipolar.findColour (juce::Slider::thumbColourId), scheme[20]);
    EXPECT_EQ (pan.findColour (juce::Slider::rotarySliderOutlineColourId), scheme[19]);
}

TEST (KnobLookAndFeels, GenericDotMovesOutwardsWithSize)
{
    GenericKnobLookAndFeel generic { TonewickColors() };
    juce::Slider slider;
    const auto start = slider.getRotaryParameters().startAngleRadians;

    // Size 50: R = 20, ring 21.5, dot at half of it; size 150: R = 70, dot at 0.9 of the ring.
    const struct
    {
        int size;
        float distance;
    } cases[] = { { 50, 0.5f * 21.5f }, { 150, 0.9f * 71.5f } };

    for (const auto& c : cases)
    {
        slider.setSize (c.size, c.size);
        auto image = blankImage (c.size, c.size);
        juce::Graphics g (image);
        // Position 0 puts the dot at the start angle, so the end angle has no part in where it
        // lies.
        generic.drawRotarySlider (g, 0, 0, c.size, c.size, 0.0f, start, start + 5.0f, slider);
        const auto centre = (float) c.size / 2.0f;
        // For size 50 the distance is 10.75. With JUCE's default start angle of 1.2 pi the dot is
        // at about (18.7, 33.7), below and to the left of the centre at 25.
        const auto dot = juce::Point<float> (centre + c.distance * std::sin (start), centre - c.distance * std::cos (start));
        EXPECT_GT (image.getPixelAt ((int) dot.x, (int) dot.y).getAlpha(), 200) << "size " << c.size;
    }
}

TEST (KXSettingsLookAndFeel, PressedButtonFaceSinksOntoItsShadow)
{
    KXSettingsLookAndFeel lookAndFeel;
    juce::TextButton button ("b");
    button.setSize (100, 40);
    const KXColors c;

    auto draw = [&] (bool down)
    {
        auto image = blankImage (100, 40);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, {}, false, down);
        return image;
    };

    // Face top at 0 (released) or 2 (pressed); the shadow stays from 32 to 40.
    EXPECT_EQ (draw (false).getPixelAt (10, 1), c[31]);
    // Pressed, the face has moved down by 2, so row 1 is empty and row 3 shows entry 30, where the
    // released face uses entry 31.
    EXPECT_EQ (draw (true).getPixelAt (10, 1).getAlpha(), 0);
    EXPECT_EQ (draw (true).getPixelAt (10, 3), c[30]);
    EXPECT_EQ (draw (false).getPixelAt (10, 39), juce::Colours::black);
}

TEST (KXSettingsTickToggleButton, FilledWhenOnOutlinedWhenOff)
{
    KXSettingsTickToggleButton tick;
    tick.setBoundsFloat (0.0f, 0.0f, 20.0f, 20.0f);
    const auto colour = KXColors()[12];

    // Switched off, the middle stays empty and the edge is painted; switched on, the same middle
    // pixel has the full colour of entry 12.
    EXPECT_EQ (widget_test::snapshotOf (tick).getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_GT (widget_test::snapshotOf (tick).getPixelAt (0, 10).getAlpha(), 200); // 1.4 thick at the edge

    tick.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (widget_test::snapshotOf (tick).getPixelAt (10, 10), colour);
}
