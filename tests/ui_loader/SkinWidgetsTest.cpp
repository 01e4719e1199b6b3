/*
 * Builds skin elements from one-line layouts and checks what the finished components draw, which
 * points they hit and how they answer clicks and hovers. Most tests make a OneElementSkin, adjust
 * its image map, then call load() and cast the child to the expected type; a cast to
 * PlaceholderComponent shows that the element could not be built. Frames are solid colours, so one
 * pixel from the centre of a snapshot tells which frame was drawn. Clicks made with triggerClick()
 * arrive through the message queue, so the tests run the dispatch loop before they read the
 * result.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/skin/DragToggleSwitchKnob.h"
#include "Tonewick_core/skin/LampComponent.h"
#include "Tonewick_core/skin/SkinWidgetFactories.h"
#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/components/HitBoxMaskTester.h"
#include "kx_ui_loader/components/ImageComponent.h"
#include "kx_ui_loader/components/KnobComponent.h"
#include "kx_ui_loader/components/RadioButtonGroup.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "ui_loader/SkinTestSupport.h"

using namespace KorvaneDigital::UILoading;

namespace
{
// The index is the frame number: s_2.png is filled with strip[2], so a pixel equal to strip[n]
// proves that frame n was drawn.
const juce::Colour strip[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::yellow };

/** A skin of one element over a loader with the strips s_0..s_3, two-frame l_0..l_1, one-frame
    one_0 and the given extra images. */
struct OneElementSkin
{
    // Prepares everything but does not load, so a test can still add or erase images, or register
    // another factory, before it calls load(). The design size is 100 by 100, which keeps the
    // scale at one: an element's width and height are then its size in pixels.
    explicit OneElementSkin (const juce::String& element)
    {
        images.addStrip ("s_", { strip[0], strip[1], strip[2], strip[3] });
        images.addStrip ("l_", { strip[0], strip[1] });
        images.addStrip ("one_", { strip[0] });
        images.texts["layout.xml"] = "<SKIN width=\"100\" height=\"100\">" + element + "</SKIN>";
        registerProductFactories();
    }

    // Adds the product's own element types to the registry the loader already filled with its
    // built-in ones. It has to run before load(), because the factories are looked up while the
    // layout is being built.
    void registerProductFactories()
    {
        auto& registry = loader.getFactoryRegistry();
        registry.registerFactory<LedButtonFactory> ("LEDBTN", "raster");
        registry.registerFactory<LabelSwitchFactory> ("LABEL", "raster");
        registry.registerFactory<SwitchFactory> ("TOGGLE", "raster");
        registry.registerFactory<LampFactory> ("LAMP", "raster");
        registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH", "raster", DragToggleSwitchKnobFactory::vertical);
    }

    // Loads the layout and returns the lowest child of the parent, which is the one element under
    // test. A failed load is recorded without stopping the test, and with no component built the
    // result is null, so callers assert on the pointer before using it.
    juce::Component* load()
    {
        EXPECT_TRUE (loader.loadUI ("layout.xml"));
        return loader.getNumComponents() > 0 ? parent.getChildComponent (0) : nullptr;
    }

    // The order of these members matters: the loader refers to the parent and the images, so it is
    // declared last, which makes it the last to be built and the first to be destroyed.
    SkinTest::MemoryImageLoader images;
    juce::Component parent;
    UILoader loader { parent, images };
};

// Makes a mask whose left and right halves have different alpha. The right half takes width -
// width / 2 columns, so an odd width leaves no column unfilled: for width 5, columns 0 and 1 are
// left and 2 to 4 are right. The fill replaces pixels instead of blending, so the alpha read back
// is the one given.
juce::Image halfMask (int width, int height, juce::uint8 leftAlpha, juce::uint8 rightAlpha)
{
    juce::Image mask (juce::Image::ARGB, width, height, true);
    mask.clear ({ 0, 0, width / 2, height }, juce::Colours::white.withAlpha (leftAlpha));
    mask.clear ({ width / 2, 0, width - width / 2, height }, juce::Colours::white.withAlpha (rightAlpha));
    return mask;
}
} // namespace

// A mask of half the component's size is read at (x / 2, y / 2); alpha 127 misses, 128 hits.
TEST (HitBoxMaskTester, ReadsTheScaledMaskAgainstTheThreshold)
{
    // The component is twice the mask in both directions. x = 19 and x = 21 sit on either side of
    // the mask's edge: 19 / 2 gives column 9, the last of the left half, and 21 / 2 gives column
    // 10, the first of the right.
    juce::Component component;
    component.setSize (40, 20);
    const auto mask = halfMask (20, 10, 127, 128);

    EXPECT_FALSE (HitBoxMaskTester::hitTest (component, 5, 5, mask));  // mask (2, 2): alpha 127
    EXPECT_TRUE (HitBoxMaskTester::hitTest (component, 21, 5, mask));  // mask (10, 2): alpha 128
    EXPECT_FALSE (HitBoxMaskTester::hitTest (component, 19, 5, mask)); // mask (9, 2)
    EXPECT_FALSE (HitBoxMaskTester::hitTest (component, 40, 5, mask)); // outside the component
    EXPECT_TRUE (HitBoxMaskTester::hitTest (component, 5, 5, {}));     // no mask: everywhere

    // A component that takes no clicks is missed even at (21, 5), which hit a moment ago with the
    // same mask.
    component.setInterceptsMouseClicks (false, false);
    EXPECT_FALSE (HitBoxMaskTester::hitTest (component, 21, 5, mask));
}

// An element's hitboxMask makes the built component ignore clicks where the mask is clear.
TEST (SkinComponents, LayoutHitMaskReachesTheComponent)
{
    // The same mask goes through four kinds of element, since each type has its own component
    // class that must apply it.
    for (const juce::String element : { R"(<KNOB name="k" imageType="raster" width="100" height="100" fileNamePrefix="s_" numberOfFrames="4" fileNameSuffix=".png" hitboxMask="hit.png"/>)",
                                        R"(<IMAGE name="k" imageType="raster" width="100" height="100" file="s_0.png" hitboxMask="hit.png"/>)",
                                        R"(<TOGGLE name="k" imageType="raster" width="100" height="100" fileNamePrefix="s_" numberOfFrames="2" fileNameSuffix=".png" hitboxMask="hit.png"/>)",
                                        R"(<BUTTONS name="k" imageType="raster" width="100" height="100" fileNamePrefix="s_" numberOfFrames="2" fileNameSuffix=".png" hitboxMask="hit.png"/>)" })
    {
        OneElementSkin skin (element);
        // The mask must be in the map before load(). At 10 by 10 it is stretched tenfold over the
        // element: x = 10 reads column 1, which is clear, and x = 90 reads column 9, which is
        // opaque.
        skin.images.images["hit.png"] = halfMask (10, 10, 0, 255);
        // getComponentAt() finds nothing in an invisible component, and a new component starts
        // invisible. Without this line the last check would get null instead of the parent.
        skin.parent.setVisible (true);
        auto* component = skin.load();
        ASSERT_NE (component, nullptr) << element;
        EXPECT_FALSE (component->hitTest (10, 50)) << element;
        EXPECT_TRUE (component->hitTest (90, 50)) << element;
        // The radio group's buttons are not reached through the clear half either.
        EXPECT_EQ (skin.parent.getComponentAt (10, 50), &skin.parent) << element;
    }
}

// Solid frames: the centre pixel names the frame drawn.
TEST (SkinComponents, KnobAndRadioGroupDrawTheirFrames)
{
    OneElementSkin skin (R"(<KNOB name="k" imageType="raster" width="40" height="40" fileNamePrefix="s_" numberOfFrames="4" fileNameSuffix=".png"/>)");
    auto* knob = dynamic_cast<KnobComponent*> (skin.load());
    ASSERT_NE (knob, nullptr);
    // The expected frames fit value * 3 rounded down, 3 being the last frame's index: 0.5 gives
    // 1.5 and so frame 1, 0.7 gives 2.1 and so frame 2. Rounding to the nearest would already show
    // frame 2 at 0.5.
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.5, 1 }, { 0.7, 2 }, { 1.0, 3 } };
    for (const auto& [value, frame] : cases)
    {
        knob->setValue (value, juce::dontSendNotification);
        EXPECT_EQ (SkinTest::centreColour (*knob), strip[frame]) << value;
    }

    // A strip with a missing middle frame still shows the last frame at the maximum.
    OneElementSkin gap (R"(<KNOB name="k" imageType="raster" width="40" height="40" fileNamePrefix="s_" numberOfFrames="4" fileNameSuffix=".png"/>)");
    // Erased between construction and load(), so the knob is built from a strip with s_0, s_2 and
    // s_3 only.
    gap.images.images.erase ("s_1.png");
    auto* gapped = dynamic_cast<KnobComponent*> (gap.load());
    ASSERT_NE (gapped, nullptr);
    gapped->setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (SkinTest::centreColour (*gapped), strip[3]);
    // This tells a kept gap from a closed one. With the gap kept, 0.5 still falls on index 1, the
    // missing frame; if the remaining three images had moved together, 0.5 * 2 would give index 1
    // again, but that would now be s_2 and show its colour.
    gapped->setValue (0.5, juce::dontSendNotification);
    EXPECT_NE (SkinTest::centreColour (*gapped), strip[2]); // frame 1 is marked missing

    OneElementSkin group (R"(<BUTTONS name="mode" imageType="raster" width="100" height="40" fileNamePrefix="s_" numberOfFrames="3" fileNameSuffix=".png"/>)");
    auto* radio = dynamic_cast<RadioButtonGroup*> (group.load());
    ASSERT_NE (radio, nullptr);
    // Each button is 100 / 3 = 33 pixels wide by integer division, so the third starts at 66 and
    // ends at 99, leaving the last column of the group uncovered.
    EXPECT_EQ (radio->getButton (2)->getBounds(), juce::Rectangle<int> (66, 0, 33, 40));
    // triggerClick() only posts the click. The dispatch loop runs for 20 milliseconds to deliver
    // it; without that the selection would be read too early.
    radio->getButton (1)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (radio->getSelectedButtonIndex(), 1);
    EXPECT_EQ (SkinTest::centreColour (*radio), strip[1]);
    // There is no button 5; an index out of range leaves the selection where it was.
    radio->setSelectedButtonIndex (5);
    EXPECT_EQ (radio->getSelectedButtonIndex(), 1);
}

// The double-resolution set is drawn on displays of scale 1 from its normal images.
TEST (SkinComponents, ScaledImageSetDrawsTheNormalImagesAtScaleOne)
{
    // The two resolutions get different colours on purpose: strip[0] is the normal image and
    // strip[1] the double one, so the centre pixel shows which was chosen.
    OneElementSkin skin (R"(<IMAGE name="i" imageType="raster" width="40" height="40" file="s_0.png" file2x="s_1.png"/>)");
    auto* image = dynamic_cast<ImageComponent*> (skin.load());
    ASSERT_NE (image, nullptr);
    ASSERT_NE (image->getScaledImageSet(), nullptr);
    EXPECT_FALSE (ScaledImageSet::shouldUse2x (*image));
    EXPECT_EQ (SkinTest::centreColour (*image), strip[0]);

    OneElementSkin knobSkin (R"(<KNOB name="k" imageType="raster" width="40" height="40" fileNamePrefix="s_" numberOfFrames="2" fileNameSuffix=".png" fileNameSuffix2x="@2x.png"/>)");
    auto* knob = dynamic_cast<KnobComponent*> (knobSkin.load());
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (knob->getScaledImageSet(), nullptr);
    EXPECT_EQ (knob->getScaledImageSet()->images[0].size(), 2u);
}

// Follows the LED button from building through hit area, click and hover, and links its hover
// callback to a label switch that changes frame with it.
TEST (SkinComponents, LedButtonAndLabelSwitch)
{
    // One frame is not enough for this button, which needs a picture for on and one for off, so
    // the factory yields a placeholder.
    OneElementSkin single (R"(<LEDBTN name="led" imageType="raster" width="20" height="10" fileNamePrefix="one_" numberOfFrames="1" fileNameSuffix=".png"/>)");
    EXPECT_NE (dynamic_cast<PlaceholderComponent*> (single.load()), nullptr);

    OneElementSkin skin (R"(<LEDBTN name="led" imageType="raster" width="20" height="10" fileNamePrefix="l_" numberOfFrames="2" fileNameSuffix=".png"/>)");
    auto* led = dynamic_cast<LedButton*> (skin.load());
    ASSERT_NE (led, nullptr);
    // The three points fit an ellipse filling the 20 by 10 bounds. (19, 5) lies 0.9 of the half
    // width from the centre, and 0.81 is below 1, so it hits; (1, 1) gives 0.81 + 0.64 = 1.45 and
    // misses, though it is inside the rectangle.
    EXPECT_TRUE (led->hitTest (10, 5));
    EXPECT_TRUE (led->hitTest (19, 5));
    EXPECT_FALSE (led->hitTest (1, 1));

    EXPECT_EQ (SkinTest::centreColour (*led), strip[1]); // off: frame 1
    led->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (led->getToggleState());
    EXPECT_EQ (SkinTest::centreColour (*led), strip[0]); // on: frame 0 over frame 1

    LabelSwitch label ("reverb label", { SkinTest::solidImage (strip[0]), SkinTest::solidImage (strip[1]) });
    label.setSize (20, 10);
    led->onHoverChanged = [&label] (bool hovered) { label.setHighlighted (hovered); };
    EXPECT_EQ (SkinTest::centreColour (label), strip[0]);
    // The mouse handlers are called directly, so the callback has run by the time they return and
    // no dispatch loop is needed, unlike for the click above.
    led->mouseEnter (SkinTest::mouseEvent (*led, { 10, 5 }, { 10, 5 }, {}));
    EXPECT_EQ (SkinTest::centreColour (label), strip[1]);
    led->mouseExit (SkinTest::mouseEvent (*led, { 10, 5 }, { 30, 5 }, {}));
    EXPECT_EQ (SkinTest::centreColour (label), strip[0]);
}

// With one frame and no fileNamePrefix, the file name is made of the element's name and the
// suffix: "bypass" and ".png" give bypass.png. An element with no frames at all becomes a
// placeholder.
TEST (SkinComponents, HooverableSingleFrameIsNamedAfterTheElement)
{
    OneElementSkin skin (R"(<HOOVERABLE name="bypass" imageType="raster" width="20" height="20" numberOfFrames="1" fileNameSuffix=".png"/>)");
    skin.images.images["bypass.png"] = SkinTest::solidImage (juce::Colours::orange);
    auto* hooverable = dynamic_cast<HooverableSwitchComponent*> (skin.load());
    ASSERT_NE (hooverable, nullptr);

    // Painted by hand because the highlighted state is an argument of paintButton(): true for
    // highlighted, false for pressed. A snapshot would use the button's real state, and no mouse
    // is over it here.
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    {
        // The inner block ends the Graphics object before the pixel is read, so the drawing has
        // reached the image by then.
        juce::Graphics g (canvas);
        hooverable->paintButton (g, true, false);
    }
    EXPECT_EQ (canvas.getPixelAt (10, 10), juce::Colours::orange);

    OneElementSkin none (R"(<HOOVERABLE name="h" imageType="raster" width="20" height="20" fileNamePrefix="none_" numberOfFrames="0" fileNameSuffix=".png"/>)");
    // HOOVERABLE with raster images is a built-in key; here another factory is registered for it,
    // before load() so that the lookup can see it.
    none.loader.getFactoryRegistry().registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", "raster");
    EXPECT_NE (dynamic_cast<PlaceholderComponent*> (none.load()), nullptr);
}

// Sends a press and a release with both modifiers held, inside the button, where a plain click
// would be expected to toggle it.
TEST (SkinComponents, SwitchIgnoresAReleaseWithControlAndCommand)
{
    SwitchComponent toggle ("Reverb", { SkinTest::solidImage (strip[0]), SkinTest::solidImage (strip[1]) });
    toggle.setSize (20, 20);
    // JUCE gives control and command separate flags on macOS only; elsewhere they are the same
    // flag, and the combination amounts to control alone.
    const auto controlAndCommand = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                                                       | juce::ModifierKeys::commandModifier);
    // The cast goes through Component, where mouseDown() is public; the call is virtual, so the
    // switch's own handling still runs.
    static_cast<juce::Component&> (toggle).mouseDown (SkinTest::mouseEvent (toggle, { 5, 5 }, { 5, 5 }, controlAndCommand));
    toggle.mouseUp (SkinTest::mouseEvent (toggle, { 5, 5 }, { 5, 5 }, controlAndCommand));
    // Gives a click that was posted instead of handled at once the time to arrive, so that the
    // unchanged state means no click came at all.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (toggle.getToggleState());
}

// The lamp's children carry the element, its masks, and draw at the lamp's exact rectangle.
TEST (SkinComponents, LampFromTheLayout)
{
    OneElementSkin skin (R"(<LAMP name="Power Lamp" imageType="raster" x="10" y="10" width="21" height="21" fileNamePrefix="s_" numberOfFrames="3" fileNameSuffix=".png"/>)");
    auto* lamp = dynamic_cast<LampComponent*> (skin.load());
    ASSERT_NE (lamp, nullptr);
    // Three frames make three children, one per frame, named after the element with the frame's
    // index added. The count is asserted because getChildComponent() returns null past the end and
    // the next lines use its result.
    ASSERT_EQ (lamp->getNumChildComponents(), 3);
    EXPECT_EQ (lamp->getChildComponent (0)->getName(), "Power Lamp_0");
    EXPECT_EQ ((int) lamp->getChildComponent (2)->getProperties()["numberOfFrames"], 3);
    EXPECT_EQ (lamp->getChildComponent (1)->getProperties()["floatW"], lamp->getProperties()["floatW"]);

    // No image starts with none_, so the lamp has nothing to show and a placeholder takes its
    // place.
    OneElementSkin missing (R"(<LAMP name="Lamp" imageType="raster" width="21" height="21" fileNamePrefix="none_" numberOfFrames="3" fileNameSuffix=".png"/>)");
    EXPECT_NE (dynamic_cast<PlaceholderComponent*> (missing.load()), nullptr);
}

TEST (DragToggleSwitchKnob, DoubleClickDoesNothingAndMaskDecidesHits)
{
    OneElementSkin skin (R"(<DRAG_SWITCH name="v" imageType="raster" width="20" height="40" fileNamePrefix="l_" numberOfFrames="2" fileNameSuffix=".png" hitboxMask="hit.png"/>)");
    // The mask is stretched by a different factor in each direction over the 20 by 40 knob: (2,
    // 20) reads column 1, row 5, which is clear, and (18, 20) reads column 9, row 5, which is
    // opaque.
    skin.images.images["hit.png"] = halfMask (10, 10, 0, 255);
    auto* knob = dynamic_cast<DragToggleSwitchKnob*> (skin.load());
    ASSERT_NE (knob, nullptr);
    EXPECT_FALSE (knob->hitTest (2, 20));
    EXPECT_TRUE (knob->hitTest (18, 20));

    // The handler is called directly at a point in the opaque half, so the mask is not what keeps
    // the value at its starting 0.
    knob->mouseDoubleClick (SkinTest::mouseEvent (*knob, { 15, 20 }, { 15, 20 }));
    EXPECT_EQ (knob->getValue(), 0.0);
}
