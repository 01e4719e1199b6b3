/*
 * Checks how the loader turns layout text into child components of a parent, scales them with it
 * and takes them away again. The usual path is a LoaderFixture whose load() stores a layout in the
 * image map and hands it to the loader; tests then look components up by name and compare their
 * type, bounds and properties. Resizing the parent is what sets off a new layout, so several tests
 * load first, resize, and read the bounds again. Others cover faulty elements, text that is not
 * XML, a second load, a skin in a folder and the loader's destruction.
 */
#include <gtest/gtest.h>

#include "kx_ui_loader/components/ImageComponent.h"
#include "kx_ui_loader/components/KnobComponent.h"
#include "kx_ui_loader/components/PlaceholderComponent.h"
#include "kx_ui_loader/components/RadioButtonGroup.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "ui_loader/SkinTestSupport.h"

using namespace KorvaneDigital::UILoading;

namespace
{
// A loader over a map of images with an empty parent. load() may be called repeatedly on one
// fixture, which is how the tests see what a later layout does to the skin already in place.
struct LoaderFixture
{
    // The parent starts at 100 by 100, a size that differs from the design sizes used with this
    // fixture, so a test can tell whether the loader has resized it.
    LoaderFixture()
    {
        images.images["panel.png"] = SkinTest::solidImage (juce::Colours::grey);
        images.addStrip ("switch_", { juce::Colours::red, juce::Colours::green });
        images.addStrip ("knob_", { juce::Colours::black, juce::Colours::grey, juce::Colours::white });
        parent.setSize (100, 100);
    }

    // Overwrites the same entry each time, so the loader always reads the text just given. The
    // result is the loader's own; whether a failure is expected is up to the test.
    bool load (const juce::String& layout)
    {
        images.texts["layout.xml"] = layout;
        return loader.loadUI ("layout.xml");
    }

    // An unknown name gives a rectangle of -1s instead of a null access, so a comparison fails
    // with readable numbers. isEmpty() is also true for that rectangle, so a check for emptiness
    // has to establish separately that the component exists.
    juce::Rectangle<int> boundsOf (const juce::String& name) const
    {
        auto* component = loader.getComponent (name);
        return component != nullptr ? component->getBounds() : juce::Rectangle<int> { -1, -1, -1, -1 };
    }

    // The loader comes last because it refers to the two members above it: they must exist before
    // it is built and outlive it when the fixture is destroyed.
    SkinTest::MemoryImageLoader images;
    juce::Component parent;
    UILoader loader { parent, images };
};

// The sizes are chosen for the arithmetic: 900 by 600 has the ratio 1.5, and the odd 101 by 51 of
// Power leaves fractions when halved. The four names are distinct, so all four elements are built.
const juce::String mainLayout = R"(
<SKIN width="900" height="600">
  <IMAGE name="Background" imageType="raster" x="0" y="0" width="900" height="600" file="panel.png"/>
  <SWITCH name="Power" imageType="raster" x="10" y="10" width="101" height="51"
          fileNamePrefix="switch_" numberOfFrames="2" fileNameSuffix=".png"/>
  <KNOB name="Gain" imageType="raster" x="300" y="200" width="90" height="90"
        fileNamePrefix="knob_" numberOfFrames="3" fileNameSuffix=".png"/>
  <BUTTONS name="Mode" imageType="raster" x="600" y="0" width="300" height="60"
           fileNamePrefix="knob_" numberOfFrames="3" fileNameSuffix=".png"/>
</SKIN>)";
} // namespace

// Pins the full set of keys a new loader starts with. A key is the element type alone, or the type
// and its image type joined by a colon.
TEST (UILoader, RegistersTheBuiltInTypes)
{
    LoaderFixture fixture;
    // StringArray compares in order, so this list must stay alphabetical, the order in which the
    // registry returns its keys. A new built-in type has to be inserted at its sorted place.
    const juce::StringArray expected { "BUTTONS:raster", "DIAL:raster", "DROPDOWN", "HOOVERABLE:raster", "IMAGE:raster",
                                       "KNOB:raster", "LED:raster", "PLACEHOLDER", "SWITCH:raster", "TWEENABLE" };
    EXPECT_EQ (fixture.loader.getFactoryRegistry().getRegisteredKeys(), expected);
}

TEST (UILoader, BuildsEveryElementIntoTheParentAtItsDesignSize)
{
    LoaderFixture fixture;
    ASSERT_TRUE (fixture.load (mainLayout));

    // Loading resized the parent from 100 by 100 to the design size, so the elements below sit at
    // exactly the coordinates written in the layout.
    EXPECT_EQ (fixture.parent.getWidth(), 900);
    EXPECT_EQ (fixture.parent.getHeight(), 600);
    ASSERT_EQ (fixture.loader.getNumComponents(), 4);
    EXPECT_EQ (fixture.parent.getNumChildComponents(), 4);
    EXPECT_EQ (fixture.parent.getChildComponent (0), fixture.loader.getComponent ("Background")); // first lies lowest

    EXPECT_NE (dynamic_cast<ImageComponent*> (fixture.loader.getComponent ("Background")), nullptr);
    EXPECT_NE (dynamic_cast<SwitchComponent*> (fixture.loader.getComponent ("Power")), nullptr);
    auto* knob = dynamic_cast<KnobComponent*> (fixture.loader.getComponent ("Gain"));
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getNumFrames(), 3);
    EXPECT_EQ (knob->getName(), "Gain");

    EXPECT_EQ (fixture.boundsOf ("Background"), juce::Rectangle<int> (0, 0, 900, 600));
    EXPECT_EQ (fixture.boundsOf ("Power"), juce::Rectangle<int> (10, 10, 101, 51));
    EXPECT_EQ (fixture.boundsOf ("Gain"), juce::Rectangle<int> (300, 200, 90, 90));
    EXPECT_EQ (fixture.loader.getNamedComponents().size(), 4u);
}

TEST (UILoader, ScalesTheLayoutWithTheParentAndLeavesItsSizeToTheOwner)
{
    LoaderFixture fixture;
    ASSERT_TRUE (fixture.load (mainLayout));

    // Half the size: every rectangle scales with its exact edges kept.
    fixture.parent.setSize (450, 300);
    // The exact rectangle is (5, 5, 50.5, 25.5). Component bounds are whole numbers, so they grow
    // to the 51 by 26 that contains it.
    EXPECT_EQ (fixture.boundsOf ("Power"), juce::Rectangle<int> (5, 5, 51, 26));
    // The exact edges are kept as properties beside the rounded bounds. floatX counts from the
    // component's own left edge: the exact left is 5.0 and the bounds start at 5, which leaves
    // 0.0. The fractions here can be held exactly as doubles.
    const auto& properties = fixture.loader.getComponent ("Power")->getProperties();
    EXPECT_DOUBLE_EQ ((double) properties["floatX"], 0.0);
    EXPECT_DOUBLE_EQ ((double) properties["floatW"], 50.5);
    EXPECT_DOUBLE_EQ ((double) properties["floatH"], 25.5);
    EXPECT_EQ (fixture.boundsOf ("Background"), juce::Rectangle<int> (0, 0, 450, 300));

    // The owner keeps the design's ratio with the loader's help; the loader never resizes the
    // parent behind its back.
    EXPECT_DOUBLE_EQ (fixture.loader.getAspectRatio(), 1.5);
    // 1000 / 1.5 is 666.67, and the result is cut down to 666, not rounded up.
    EXPECT_EQ (fixture.loader.getHeightForWidth (1000), 666);
    // A height far off the ratio stays as it was set. The owner then applies the ratio itself by
    // passing the computed height to setSize().
    fixture.parent.setSize (1000, 10);
    EXPECT_EQ (fixture.parent.getHeight(), 10);
    fixture.parent.setSize (1000, fixture.loader.getHeightForWidth (1000));

    // The radio group's buttons follow their group.
    auto* group = dynamic_cast<RadioButtonGroup*> (fixture.loader.getComponent ("Mode"));
    ASSERT_NE (group, nullptr);
    // Compared with the group's actual size, not with fixed numbers, so the check does not depend
    // on how the group's own scaled edges were rounded. The division by 3 is an integer one, as in
    // the group's layout.
    EXPECT_EQ (group->getButton (1)->getBounds(), juce::Rectangle<int> (group->getWidth() / 3, 0, group->getWidth() / 3, group->getHeight()));
}

TEST (UILoader, WithoutADesignSizeBuildsButDoesNotPlace)
{
    LoaderFixture fixture;
    // The SKIN element has no width or height, so there is nothing to scale against. The image is
    // still built, but its own x, y, width and height are not applied.
    ASSERT_TRUE (fixture.load (R"(<SKIN><IMAGE name="Background" imageType="raster" x="5" y="5" width="50" height="50" file="panel.png"/></SKIN>)"));

    EXPECT_EQ (fixture.loader.getNumComponents(), 1);
    EXPECT_EQ (fixture.parent.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));

    fixture.parent.setSize (300, 40);
    EXPECT_EQ (fixture.parent.getHeight(), 40);
    fixture.loader.applyLayout(); // does nothing without a design size
    EXPECT_TRUE (fixture.boundsOf ("Background").isEmpty());
    // Without a design size the ratio falls back to 1, so an owner that computes a height from a
    // width still gets a usable number.
    EXPECT_DOUBLE_EQ (fixture.loader.getAspectRatio(), 1.0);
}

TEST (UILoader, LogsDuplicatesAndMarksWhatItCannotBuild)
{
    LoaderFixture fixture;
    // Has to exist before the load, since the messages it checks are written while the layout is
    // being built.
    SkinTest::LogCapture log;

    // Nine elements go in and five come out. The second unnamed image and the second Kept are
    // dropped as duplicates, and the negative width drops Inside out; the unknown type and the
    // missing frames become placeholders. The stray text stands before the last knob to show that
    // it does not end the reading of the layout.
    ASSERT_TRUE (fixture.load (R"(
      <SKIN width="200" height="100">
        <IMAGE name="Kept" imageType="raster" width="10" height="10" file="panel.png"/>
        <IMAGE imageType="raster" width="10" height="10" file="panel.png"/>
        <IMAGE imageType="raster" width="10" height="10" file="panel.png"/>
        <IMAGE name="Kept" imageType="raster" width="10" height="10" file="panel.png"/>
        <IMAGE name="Inside out" imageType="raster" width="-10" height="10" file="panel.png"/>
        <WIDGET name="Unknown type" imageType="raster" width="10" height="10"/>
        <SWITCH name="Missing frames" imageType="raster" width="10" height="10" fileNamePrefix="nothing_" numberOfFrames="2" fileNameSuffix=".png"/>
        some stray text
        <KNOB name="Also kept" imageType="raster" width="10" height="10" fileNamePrefix="knob_" numberOfFrames="3" fileNameSuffix=".png"/>
      </SKIN>)"));

    // The empty name counts as a name: only the first unnamed element is built.
    EXPECT_EQ (fixture.loader.getNumComponents(), 5);
    EXPECT_NE (dynamic_cast<ImageComponent*> (fixture.loader.getComponent ("")), nullptr);
    EXPECT_NE (dynamic_cast<KnobComponent*> (fixture.loader.getComponent ("Also kept")), nullptr);
    for (const auto* name : { "Unknown type", "Missing frames" })
        EXPECT_NE (dynamic_cast<PlaceholderComponent*> (fixture.loader.getComponent (name)), nullptr) << name;
    EXPECT_EQ (fixture.parent.getNumChildComponents(), 5);

    // Joined into one text for two uses: as the output of a failing check, and for searching
    // within a message.
    const auto messages = log.messages.joinIntoString ("\n");
    // On the array, contains() compares whole messages, so the wording must match exactly; the
    // empty name leaves two spaces in a row in the next one. For Inside out only the quoted name
    // is looked for, so the rest of that message may change.
    EXPECT_TRUE (log.messages.contains ("Duplicate component name detected: Kept - skipping component")) << messages;
    EXPECT_TRUE (log.messages.contains ("Duplicate component name detected:  - skipping component")) << messages;
    EXPECT_TRUE (messages.contains ("\"Inside out\"")) << messages;
}

// A KNOB without an image type becomes a placeholder, and so does a later KNOB:raster of the
// same layout: the bare type's placeholder factory is kept.
TEST (UILoader, KnobWithoutImageTypeMakesLaterKnobsPlaceholdersToo)
{
    LoaderFixture fixture;
    // The order of the two knobs matters. Bare is built first and leaves the placeholder factory
    // behind for KNOB; when Raster follows, that one wins over the registered KNOB:raster,
    // although all its frames are there.
    ASSERT_TRUE (fixture.load (R"(<SKIN width="200" height="100">
        <KNOB name="Bare" width="10" height="10" fileNamePrefix="knob_" numberOfFrames="3" fileNameSuffix=".png"/>
        <KNOB name="Raster" imageType="raster" width="10" height="10" fileNamePrefix="knob_" numberOfFrames="3" fileNameSuffix=".png"/>
      </SKIN>)"));

    EXPECT_NE (dynamic_cast<PlaceholderComponent*> (fixture.loader.getComponent ("Bare")), nullptr);
    EXPECT_NE (dynamic_cast<PlaceholderComponent*> (fixture.loader.getComponent ("Raster")), nullptr);
}

// Every attribute of an element lands in the component's properties.
TEST (UILoader, WritesEveryLayoutFieldIntoTheProperties)
{
    LoaderFixture fixture;
    // The map holds no f.png, f2.png or hit.png. The properties carry the layout's text as
    // written, whether or not an image was found under that name.
    ASSERT_TRUE (fixture.load (R"(<SKIN width="200" height="100">
        <KNOB name="Gain" imageType="raster" x="1" y="2" width="30" height="40" numberOfFrames="3" file="f.png" file2x="f2.png"
              fileNamePrefix="knob_" fileNameSuffix=".png" fileNameSuffix2x="@2x.png" hitboxMask="hit.png"
              minX="5" minY="6" maxX="7" maxY="8"/>
        <TWEENABLE name="Needle" x="77" y="77" width="10" height="20" minX="10" minY="30" maxX="110" maxY="50" file="panel.png"/>
      </SKIN>)"));

    const auto& properties = fixture.loader.getComponent ("Gain")->getProperties();
    // Holds the attribute names with the type each value must have: file names and types as text,
    // positions, sizes and counts as integers.
    const std::pair<const char*, juce::var> expected[] = {
        { "type", "KNOB" }, { "name", "Gain" }, { "file", "f.png" }, { "file2x", "f2.png" }, { "fileNamePrefix", "knob_" },
        { "fileNameSuffix", ".png" }, { "fileNameSuffix2x", "@2x.png" }, { "imageType", "raster" }, { "hitboxMask", "hit.png" },
        { "x", 1 }, { "y", 2 }, { "width", 30 }, { "height", 40 }, { "numberOfFrames", 3 },
        { "minX", 5 }, { "minY", 6 }, { "maxX", 7 }, { "maxY", 8 } };
    for (const auto& [name, value] : expected)
        EXPECT_EQ (properties[name], value) << name;

    // For a tweenable, x and y do not keep the layout's 77: they are replaced by the first point,
    // minX and minY.
    const auto& needle = fixture.loader.getComponent ("Needle")->getProperties();
    EXPECT_EQ ((int) needle["x"], 10);
    EXPECT_EQ ((int) needle["y"], 30);

    // The mapping can be checked without a loader. Half of 900 by 600 halves every edge, and 50.5
    // and 25.5 are exact as floats, so a plain comparison is enough.
    EXPECT_EQ (UILoader::calculateTransformedBounds ({ 10, 10, 101, 51 }, { 0, 0, 900, 600 }, { 0, 0, 450, 300 }),
               juce::Rectangle<float> (5, 5, 50.5f, 25.5f));
}

// A folder skin: the loader owns its folder loader; names that would leave the folder read nothing.
TEST (UILoader, ReadsASkinFromAFolder)
{
    // Used for its unique path: a directory is created where the temporary file would have been.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto panel = SkinTest::pngOf (SkinTest::solidImage (juce::Colours::blue));
    folder.getChildFile ("panel.png").replaceWithData (panel.getData(), panel.getSize());
    // A valid picture just outside the folder, so B stays empty because of its path and not
    // because the file is missing.
    folder.getParentDirectory().getChildFile ("outside.png").replaceWithData (panel.getData(), panel.getSize());
    folder.getChildFile ("metadata.xml").replaceWithText (R"(<SKIN width="20" height="10">
        <IMAGE name="A" imageType="raster" width="20" height="10" file="panel.png"/>
        <IMAGE name="B" imageType="raster" width="20" height="10" file="../outside.png"/></SKIN>)");

    juce::Component parent;
    {
        // The inner block ends the loader while the parent and the folder still exist; the files
        // are deleted only afterwards.
        UILoader loader (parent, folder);
        ASSERT_TRUE (loader.loadUI ("metadata.xml"));
        auto* image = dynamic_cast<ImageComponent*> (loader.getComponent ("A"));
        ASSERT_NE (image, nullptr);
        // PNG is lossless, so the colour comes back exactly.
        EXPECT_EQ (image->getImage().getPixelAt (1, 1), juce::Colours::blue);
        auto* outside = dynamic_cast<ImageComponent*> (loader.getComponent ("B"));
        // An image that cannot be read still gives an ImageComponent, only with an invalid image,
        // not a placeholder.
        ASSERT_NE (outside, nullptr);
        EXPECT_FALSE (outside->getImage().isValid());
    }

    // This file lies beside the folder, so deleting the folder would not remove it.
    folder.getParentDirectory().getChildFile ("outside.png").deleteFile();
    folder.deleteRecursively();
}

TEST (UILoader, LayoutTextThatIsNotXmlChangesNothing)
{
    LoaderFixture fixture;
    // A good skin is loaded first, so that "nothing changes" can be seen: its four components must
    // survive each failed load.
    ASSERT_TRUE (fixture.load (mainLayout));

    // Cut short at any point, or not XML at all.
    const juce::String whole = R"(<SKIN width="90" height="60"><IMAGE name="A" imageType="raster" width="9" height="9" file="panel.png"/></SKIN>)";
    juce::StringArray broken { "", "not a layout", "<SKIN/", "</SKIN>" };
    // The text is 110 characters long, and the cuts fall at 1, 8, 15 and so on up to 106. They
    // land inside tags, attribute names and values alike.
    for (int length = 1; length < whole.length(); length += 7)
        broken.add (whole.substring (0, length));
    // The steps of seven miss the hardest case, the text with only its final bracket gone, so it
    // is added by hand.
    broken.add (whole.dropLastCharacters (1));

    for (const auto& text : broken)
    {
        EXPECT_FALSE (fixture.load (text)) << text;
        EXPECT_EQ (fixture.loader.getNumComponents(), 4) << text;
        EXPECT_EQ (fixture.parent.getNumChildComponents(), 4) << text;
    }

    // An unknown file takes the same path as a broken one: the map loader returns an empty string
    // for it, and the skin stays.
    EXPECT_FALSE (fixture.loader.loadUI ("no-such-layout.xml"));
    EXPECT_EQ (fixture.loader.getNumComponents(), 4);
}

TEST (UILoader, LoadingAgainReplacesTheSkin)
{
    LoaderFixture fixture;
    ASSERT_TRUE (fixture.load (mainLayout));
    // The second load clears the first skin before its own is seen: none of the four old
    // components remains in the parent or can be found by name.
    ASSERT_TRUE (fixture.load (R"(<SKIN width="300" height="300"><IMAGE name="Only" imageType="raster" width="30" height="30" file="panel.png"/></SKIN>)"));

    EXPECT_EQ (fixture.loader.getNumComponents(), 1);
    EXPECT_EQ (fixture.parent.getNumChildComponents(), 1);
    EXPECT_EQ (fixture.loader.getComponent ("Power"), nullptr);

    // The parent takes on the new design size as well, shrinking from 900 by 600.
    EXPECT_EQ (fixture.parent.getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
    // Scaling now goes by the new design: 600 / 300 doubles the 30 by 30 image to 60 by 60.
    fixture.parent.setSize (600, 600);
    EXPECT_EQ (fixture.boundsOf ("Only"), juce::Rectangle<int> (0, 0, 60, 60));
}

TEST (UILoader, TweenableSlidesBetweenItsPoints)
{
    LoaderFixture fixture;
    ASSERT_TRUE (fixture.load (R"(<SKIN width="200" height="100">
        <TWEENABLE name="Needle" x="77" y="77" width="10" height="20" minX="10" minY="30" maxX="110" maxY="50" file="panel.png"/>
      </SKIN>)"));

    auto* needle = dynamic_cast<TweenableComponent*> (fixture.loader.getComponent ("Needle"));
    ASSERT_NE (needle, nullptr);
    EXPECT_EQ (needle->getBounds(), juce::Rectangle<int> (10, 30, 10, 20)); // starts at its first point

    // Halfway between (10, 30) and (110, 50): x = 10 + 0.5 * 100 = 60 and y = 30 + 0.5 * 20 = 40.
    // The size does not change with the value.
    needle->setNormalizedValue (0.5f);
    EXPECT_EQ (needle->getBounds(), juce::Rectangle<int> (60, 40, 10, 20));

    // The value of 0.5 survives the resize: the point (60, 40) and the size 10 by 20 are all
    // doubled.
    fixture.parent.setSize (400, 200); // scaled with the rest of the skin
    EXPECT_EQ (needle->getBounds(), juce::Rectangle<int> (120, 80, 20, 40));

    // Values above 1 are limited to 1, which is the end point (110, 50), or (220, 100) at the
    // doubled scale.
    needle->setNormalizedValue (7.0f);
    EXPECT_EQ (needle->getNormalizedValue(), 1.0f);
    EXPECT_EQ (needle->getBounds(), juce::Rectangle<int> (220, 100, 20, 40));
}

TEST (UILoader, DestroyingTheLoaderTakesTheSkinAway)
{
    // The fixture is not used here because its loader lives as long as its parent; this test needs
    // the parent to outlive the loader, so that it can be examined afterwards.
    SkinTest::MemoryImageLoader images;
    images.images["panel.png"] = SkinTest::solidImage (juce::Colours::grey);
    images.texts["layout.xml"] = R"(<SKIN width="20" height="10"><IMAGE name="A" imageType="raster" width="5" height="5" file="panel.png"/></SKIN>)";
    juce::Component parent;

    {
        UILoader loader (parent, images);
        ASSERT_TRUE (loader.loadUI ("layout.xml"));
        EXPECT_EQ (parent.getNumChildComponents(), 1);
    }

    EXPECT_EQ (parent.getNumChildComponents(), 0);
    parent.setSize (100, 100); // nothing listens to the parent any more
    EXPECT_EQ (parent.getHeight(), 100);
}
