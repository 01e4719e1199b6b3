/*
 * Checks the mouse handling and drawing of the image-based widgets and the level meter without
 * opening a window. Synthetic mouse events go straight to the handlers, and pictures are judged by
 * rendering a component into an image and reading single pixels, placed so that the colour tells
 * which part or picture was drawn. Lookup rules such as the meter's fill and the cabinet picture
 * index are static functions and are tested apart from drawing. The display-scale tests set the
 * retina state, the scale and the finished flag by hand, because together these decide which copy
 * is painted.
 */
#include <gtest/gtest.h>

#include "KX_core/image_assets/FloatPrecisionImage.h"
#include "Tonewick_core/widgets/CabMenuButton.h"
#include "Tonewick_core/widgets/ComponentFactory.h"
#include "Tonewick_core/widgets/LevelMeter.h"
#include "Tonewick_core/widgets/MenuButton.h"
#include "Tonewick_core/widgets/OrbdialToggleButtons.h"
#include "widget_kit_controls/SyntheticMouse.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Level meter

TEST (LevelMeter, FillRuleReadsPointNineSixAtZeroDecibelsAndFillsFromPlusTwoAndAHalf)
{
    using Meter = LevelMeter<TonewickColors>;
    // The scale is linear in decibels: 0.96 of the bar covers the 60 dB up to 0 dB, which is 0.016
    // per dB. At -20 dB that leaves 0.96 - 20 × 0.016 = 0.64, and the last 0.04 is used up at +2.5
    // dB.
    EXPECT_FLOAT_EQ (Meter::fillFraction (1.0f), 0.96f);
    // Zero and negative levels have no decibel value, so they must give an empty bar instead of
    // minus infinity or NaN.
    EXPECT_FLOAT_EQ (Meter::fillFraction (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (Meter::fillFraction (-0.5f), 0.0f);
    EXPECT_FLOAT_EQ (Meter::fillFraction (0.001f), 0.0f); // -60 dB
    EXPECT_NEAR (Meter::fillFraction (0.1f), 0.64f, 1e-5f); // -20 dB
    // +3 dB would work out to 0.96 + 3 × 0.016 = 1.008, so this value exercises the clamp at a
    // full bar.
    EXPECT_FLOAT_EQ (Meter::fillFraction (std::pow (10.0f, 3.0f / 20.0f)), 1.0f);
    EXPECT_NEAR (Meter::fillFraction (std::pow (10.0f, 2.5f / 20.0f)), 1.0f, 1e-5f);
}

TEST (LevelMeter, PixelsOfBarTrackAndClipMark)
{
    TonewickColors colours;
    LevelMeter<TonewickColors> meter (true);
    meter.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f); // track 454 px
    meter.level = 1.0f;                                // bar to 0.96 × 454 ≈ 436 px

    // x = 200 lies in the bar, x = 445 in the 18 px of empty track between the bar's end and 454,
    // and x = 490 past the track, where the clip mark appears.
    EXPECT_EQ (pixelOf (meter, 200, 10), colours[17]);
    EXPECT_EQ (pixelOf (meter, 445, 10), colours[15]);
    EXPECT_TRUE (pixelOf (meter, 490, 10).isTransparent());

    meter.clipped = true;
    EXPECT_EQ (pixelOf (meter, 490, 10), colours[18]);

    // clipped is still true here, so the transparent pixel at 490 means that hiding the level
    // hides the clip mark as well.
    meter.showLevel = false;
    EXPECT_EQ (pixelOf (meter, 200, 10), colours[16]);
    EXPECT_TRUE (pixelOf (meter, 490, 10).isTransparent());

    LevelMeter<TonewickColors> bare (false);
    bare.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f);
    bare.showLevel = false;
    bare.level = 1.0f;
    bare.clipped = true;
    auto snapshot = bare.createComponentSnapshot (bare.getLocalBounds());
    // Steps of 7 px sample the whole width, including x = 490 (70 × 7), where the clip mark would
    // be. The snapshot is taken once, before the loop, to avoid rendering the meter again for each
    // pixel.
    for (int x = 0; x < 500; x += 7)
        ASSERT_TRUE (snapshot.getPixelAt (x, 10).isTransparent()) << x;
}

// ---------------------------------------------------------------------------------------------
// Cabinet button

TEST (CabMenuButton, StateAndHoverChooseTheCabinetPicture)
{
    struct Case { int state; bool hovered; int index; };
    // The plain picture does not always have the lower index: state 1 uses 5 when plain and 4 when
    // hovered. An unknown state falls back to picture 0 and ignores hovering, so -1 hovered gives
    // 0 where state 0 hovered gives 1.
    const Case cases[] = { { 0, false, 0 }, { 0, true, 1 }, { 1, false, 5 }, { 1, true, 4 }, { 2, false, 7 },
                           { 2, true, 6 },  { 3, false, 2 }, { 3, true, 3 }, { 4, false, 8 }, { 4, true, 9 },
                           { 7, false, 0 }, { -1, true, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (CabMenuButton::drawableIndexFor (c.state, c.hovered), c.index) << c.state << " " << c.hovered;

    CabMenuButton button;
    EXPECT_EQ (button.getName(), "CabMenu");
    EXPECT_EQ (button.drawables.size(), CabMenuButton::numDrawables);
    for (int i = 0; i < CabMenuButton::numDrawables; ++i)
        EXPECT_NE (button.drawables[i], nullptr) << i; // every cabinet picture is compiled in
}

TEST (CabMenuButton, CustomResponseHoverCallbacksRunOnlyInThatState)
{
    CabMenuButton button;
    int enters = 0, exits = 0;
    button.additionalOnMouseEnter = [&] { ++enters; };
    button.additionalOnMouseExit = [&] { ++exits; };

    // In the default state the hover flag follows the mouse but neither callback may run. Both
    // counters only grow, so a sum of zero rules out both.
    button.mouseEnter (syntheticMouseEvent (button));
    EXPECT_TRUE (button.isHovered);
    button.mouseExit (syntheticMouseEvent (button));
    EXPECT_FALSE (button.isHovered);
    EXPECT_EQ (enters + exits, 0);

    // The state is consulted when an event arrives, so setting the field is enough to let the next
    // enter and exit reach the callbacks.
    button.cabState = CabMenuButton::customImpulseResponse;
    button.mouseEnter (syntheticMouseEvent (button));
    button.mouseExit (syntheticMouseEvent (button));
    EXPECT_EQ (enters, 1);
    EXPECT_EQ (exits, 1);
}

// ---------------------------------------------------------------------------------------------
// Toggles and the menu button

TEST (MenuButton, ControlClickRunsTheCallbackButDoesNotPressAndTheDotIsDrawn)
{
    MenuButton<TonewickColors> button;
    EXPECT_EQ (button.getName(), "Menu");
    EXPECT_NE (button.offDrawable, nullptr);
    EXPECT_NE (button.onDrawable, nullptr);
    button.setBoundsFloat (0.0f, 0.0f, 100.0f, 100.0f);
    button.setVisible (true);
    int presses = 0;
    button.additionalOnMouseDown = [&] { ++presses; };

    // The extra callback runs although the Ctrl-click is not taken as a button press. isDown()
    // stays false, so no matching mouseUp is needed before the next press.
    button.mouseDown (syntheticMouseEvent (button, ctrlLeftButton));
    EXPECT_EQ (presses, 1);
    EXPECT_FALSE (button.isDown());

    button.mouseDown (syntheticMouseEvent (button, leftButton));
    EXPECT_EQ (presses, 2);
    EXPECT_TRUE (button.isDown());
    button.mouseUp (syntheticMouseEvent (button));

    // Dot of 18 px at (12.6, 12.6): its centre is at 21.6.
    TonewickColors colours;
    button.showNotification = true;
    EXPECT_EQ (pixelOf (button, 21, 21), colours[82]);
}

namespace
{
// Returns a single-colour image of 8 x 8 px. Having no border or detail, it can be recognised from
// any pixel inside it, however far it was stretched.
juce::Image solid (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (OrbdialImageToggleButton, DraggingUpTurnsItOnWithoutAClickToggleAndAClickToggles)
{
    // The first picture stands for on and the second for off, so a new toggle shows red.
    OrbdialImageToggleButton<TonewickColors> toggle (solid (juce::Colours::green), solid (juce::Colours::red));
    toggle.setBoundsFloat (0.0f, 0.0f, 40.0f, 80.0f);
    toggle.setVisible (true);
    int changes = 0;
    toggle.onClick = [&] { ++changes; };
    EXPECT_EQ (pixelOf (toggle, 20, 40), juce::Colours::red);

    toggle.mouseDown (syntheticMouseEvent (toggle, leftButton, { 20.0f, 60.0f }, { 20.0f, 60.0f }));
    // Moving up from y = 60 to y = 10 switches the toggle on during the drag itself. The release
    // must not toggle as well, or the gesture would end with it off again.
    toggle.mouseDrag (syntheticMouseEvent (toggle, leftButton, { 20.0f, 10.0f }, { 20.0f, 60.0f }, 1, true));
    EXPECT_TRUE (toggle.getToggleState());
    toggle.mouseUp (syntheticMouseEvent (toggle, {}, { 20.0f, 10.0f }, { 20.0f, 60.0f }, 1, true));
    EXPECT_TRUE (toggle.getToggleState()); // no click toggle on release
    EXPECT_EQ (toggle.getState(), juce::Button::buttonNormal);
    EXPECT_EQ (pixelOf (toggle, 20, 40), juce::Colours::green);

    // The opposite gesture, from y = 20 down to y = 70, switches it off, again before the release.
    toggle.mouseDown (syntheticMouseEvent (toggle, leftButton, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    toggle.mouseDrag (syntheticMouseEvent (toggle, leftButton, { 20.0f, 70.0f }, { 20.0f, 20.0f }, 1, true));
    EXPECT_FALSE (toggle.getToggleState());
    toggle.mouseUp (syntheticMouseEvent (toggle, {}, { 20.0f, 70.0f }, { 20.0f, 20.0f }, 1, true));

    toggle.mouseDown (syntheticMouseEvent (toggle, leftButton, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    // The release is at the press point and is not marked as dragged, so it counts as a click and
    // flips the toggle from off to on.
    toggle.mouseUp (syntheticMouseEvent (toggle, {}, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    EXPECT_TRUE (toggle.getToggleState()); // a plain click toggles

    toggle.mouseDown (syntheticMouseEvent (toggle, ctrlLeftButton, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
    // The release carries Ctrl alone, since the left button is already up at that moment.
    toggle.mouseUp (syntheticMouseEvent (toggle, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)));
    EXPECT_TRUE (toggle.getToggleState()); // Ctrl: nothing
    // Three gestures changed the state: the drag up, the drag down and the plain click. The lower
    // bound tolerates additional onClick calls.
    EXPECT_GE (changes, 3);
}

TEST (ComponentFactory, EachCreateBuildsASwitchWhoseOnImageIsTheUpPosition)
{
    // The picture names are given once to the factory, which uses them for each switch, so
    // create() takes no arguments.
    auto factory = std::make_shared<ComponentFactory<SilverSwitchButton<TonewickColors>, juce::String, juce::String>> (
        "Switch1_Up", "Switch1_Down");
    auto first = factory->create();
    auto second = factory->create();
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first.get(), second.get());
    // The size is asserted, not just expected, because the lines below index into the array.
    ASSERT_EQ (first->getNormalImages().size(), 2);
    EXPECT_TRUE (first->getNormalImages()[0]->isValid());
    EXPECT_EQ (first->getNormalImages()[0]->getPixelAt (3, 3), getImageFromAssets ("Switch1_Up").getPixelAt (3, 3));
}

// ---------------------------------------------------------------------------------------------
// Image-asset widgets and the display scale

TEST (FloatPrecisionImage, RetinaDrawsFullSizeAndOtherwiseTheResampledCopyOnceReady)
{
    FloatPrecisionImage image (solid (juce::Colours::blue));
    // The 8 px picture must be stretched to fill 16 px; drawn at its own size it would not reach
    // pixel 12.
    image.setBoundsFloat (0.0f, 0.0f, 16.0f, 16.0f);
    EXPECT_EQ (pixelOf (image, 12, 12), juce::Colours::blue); // stretched full-size frame

    // Off a retina display a resampled copy may be painted, but only after the finished flag is
    // set. Until then the full-size frame is still used, so the widget never goes blank while
    // copies are being made.
    image.setIsRetina (false);
    image.setUIScale (0.5);
    image.setResamplingFinished (false);
    EXPECT_EQ (pixelOf (image, 12, 12), juce::Colours::blue); // copies not ready yet

    // At scale 0.5 the 8 px frame becomes a 4 px copy. The resizing is done by the function passed
    // in, here JUCE's own rescaled().
    image.resampleFrames ([] (const juce::Image& source, int w, int h) { return source.rescaled (w, h); });
    EXPECT_EQ (image.getResampledImages()[0]->getWidth(), 4);
    image.setResamplingFinished (true);
    EXPECT_TRUE (pixelOf (image, 12, 12).isTransparent()); // the 4 px copy, unscaled

    image.setIsRetina (true);
    EXPECT_EQ (pixelOf (image, 12, 12), juce::Colours::blue);
}

TEST (KXImageAssetComponent, ResamplesEveryFrameToTheScaleWithTheLanczosResizerKeepingIndices)
{
    FloatPrecisionImage image (solid (juce::Colours::orange));
    image.normalImages.add (new juce::Image()); // a missing frame keeps its place
    image.normalImages.add (new juce::Image (solid (juce::Colours::teal)));
    image.setUIScale (0.5);
    // Without an argument the component's own resizer is used. The invalid frame must still
    // produce an entry, otherwise teal would move from index 2 to index 1 and a lookup by frame
    // number would pick the wrong picture.
    image.resampleFrames();

    auto& copies = image.getResampledImages();
    ASSERT_EQ (copies.size(), 3);
    EXPECT_EQ (copies[0]->getWidth(), 4);
    EXPECT_FALSE (copies[1]->isValid());
    EXPECT_TRUE (nearlyEqual (copies[2]->getPixelAt (2, 2), juce::Colours::teal, 2)); // a flat frame stays flat
    EXPECT_TRUE (nearlyEqual (copies[0]->getPixelAt (1, 1), juce::Colours::orange, 2));
}
