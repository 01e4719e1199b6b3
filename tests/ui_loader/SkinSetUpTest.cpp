/*
 * These tests follow a skin from its layout text to live components: a processor registers
 * factories by type, the loader reads the layout, and the factories build what it names. The
 * FamilySkin cases use a small skin held in memory that counts how often it is requested, while
 * the ProductSkin cases read the real archive and need assets.pak beside the executable. In the
 * processor cases getUILoader() is called first and skinComponent is inspected afterwards. Checks
 * go by dynamic type, because several layout types can share one component class.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/skin/DragToggleSwitchKnob.h"
#include "Tonewick_core/skin/LampComponent.h"
#include "Tonewick_core/skin/SkinWidgetFactories.h"
#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"
#include "TonewickProcessor.h"
#include "family_base/FamilyTestProcessor.h"
#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/components/ImageComponent.h"
#include "kx_ui_loader/components/KnobComponent.h"
#include "kx_ui_loader/components/PlaceholderComponent.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "nimbleworks/packedassets/DefaultSource.h"
#include "ui_loader/SkinTestSupport.h"

#include <functional>
#include <map>
#include <thread>

using namespace KorvaneDigital::UILoading;

namespace
{
/** The family base with its main skin read from memory, counting how often it is set up. */
class SkinProcessor : public FamilyTest::Processor
{
public:
    // Supplies the in-memory skin in place of an archive and counts the call, so a second set-up
    // would show in the count. The "sw_" strip serves both elements of the layout and is also the
    // default prefix of build() below.
    std::unique_ptr<ImageLoader> createUIImageLoader() override
    {
        ++imageLoadersMade;
        auto loader = std::make_unique<SkinTest::MemoryImageLoader>();
        loader->addStrip ("sw_", { juce::Colours::red, juce::Colours::green });
        loader->texts["metadata.xml"] = R"(<SKIN width="300" height="200">
            <SWITCH name="Pedal Switch" imageType="raster" x="10" y="10" width="40" height="60" fileNamePrefix="sw_" numberOfFrames="2" fileNameSuffix=".png"/>
            <LAMP name="Power Lamp" imageType="raster" x="60" y="10" width="20" height="20" fileNamePrefix="sw_" numberOfFrames="2" fileNameSuffix=".png"/>
          </SKIN>)";
        // Ownership leaves with the return value, so the plain pointer for later inspection has to
        // be taken before that.
        lastLoader = loader.get();
        return loader;
    }

    // Atomic because the two-thread test may reach the factory method from either thread.
    std::atomic<int> imageLoadersMade { 0 };
    // Not owned, and null until an image loader has been made; usable only as long as the
    // processor keeps that loader.
    SkinTest::MemoryImageLoader* lastLoader = nullptr;
};

// Fills in just what a factory needs to find a two-frame strip: prefix "sw_" and suffix ".png"
// stand for sw_0.png and sw_1.png. Position and size are left at their defaults.
ComponentMetadata strip (const juce::String& type, const juce::String& prefix)
{
    ComponentMetadata metadata;
    metadata.type = type;
    metadata.imageType = "raster";
    metadata.name = type;
    metadata.fileNamePrefix = prefix;
    metadata.fileNameSuffix = ".png";
    metadata.numberOfFrames = 2;
    return metadata;
}

// Builds one component straight from the registry, without a layout. An unregistered type gives
// null, which the type checks then report as a mismatch instead of crashing.
std::unique_ptr<juce::Component> build (UILoader& loader, const juce::String& type, const juce::String& prefix = "sw_")
{
    auto* factory = loader.getFactoryRegistry().getFactory (type, "raster");
    return factory != nullptr ? factory->createComponent (strip (type, prefix)) : nullptr;
}

// False for null, and true for subclasses of T as well as T itself.
template <typename T>
bool is (const juce::Component* component)
{
    return dynamic_cast<const T*> (component) != nullptr;
}
} // namespace

TEST (FamilySkin, RegistersTheFamilysSwitchKnobsTogglesAndLamps)
{
    SkinProcessor processor;
    auto& loader = processor.getUILoader();

    // Replacing "SWITCH" reuses its key and leaves the count alone; DRAG_SWITCH, DRAG_SWITCH_H,
    // TOGGLE and LAMP are new keys, so 10 + 4 = 14.
    EXPECT_EQ (loader.getFactoryRegistry().getNumRegistered(), 14); // the ten built-ins, "SWITCH" replaced, four added

    // Each case carries a predicate instead of a bare type, since DRAG_SWITCH and DRAG_SWITCH_H
    // build the same class and differ only in orientation.
    const std::pair<const char*, std::function<bool (juce::Component*)>> cases[] = {
        { "SWITCH", [] (auto* c) { return is<TwoPositionSwitchKnob> (c); } },
        { "DRAG_SWITCH", [] (auto* c) { auto* k = dynamic_cast<DragToggleSwitchKnob*> (c); return k != nullptr && ! k->isHorizontal(); } },
        { "DRAG_SWITCH_H", [] (auto* c) { auto* k = dynamic_cast<DragToggleSwitchKnob*> (c); return k != nullptr && k->isHorizontal(); } },
        { "TOGGLE", [] (auto* c) { return is<SwitchComponent> (c); } },
        { "LAMP", [] (auto* c) { return is<LampComponent> (c); } },
        { "HOOVERABLE", [] (auto* c) { return is<HooverableSwitchComponent> (c); } }, // the family keeps the built-in
    };

    for (const auto& [type, isExpected] : cases)
    {
        const auto component = build (loader, type);
        EXPECT_TRUE (isExpected (component.get())) << type;
    }

    // The skin itself: built into skinComponent at its design size.
    EXPECT_EQ (processor.skinComponent.getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_TRUE (is<TwoPositionSwitchKnob> (loader.getComponent ("Pedal Switch")));
    EXPECT_TRUE (is<LampComponent> (loader.getComponent ("Power Lamp")));
}

TEST (FamilySkin, BuiltOnceWhenTwoThreadsAskAtTheSameTime)
{
    SkinProcessor processor;
    // A start gate: each thread takes one off and spins until the count is 0, so neither calls
    // getUILoader() before the other is ready. Without it the first thread could finish before the
    // second had begun.
    std::atomic<int> waiting { 2 };
    UILoader* seen[2] = {};

    auto ask = [&] (int i) {
        --waiting;
        while (waiting.load() > 0)
            std::this_thread::yield();
        // Each thread writes only its own slot, and the slots are read after both joins, so they
        // need no lock.
        seen[i] = &processor.getUILoader();
    };

    std::thread first (ask, 0), second (ask, 1);
    first.join();
    second.join();

    ASSERT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (&processor.getUILoader(), seen[0]);
    // Equal addresses alone would not rule out a set-up that ran twice on the same loader. The
    // number of image loaders made, layout reads and child components (one switch, one lamp) show
    // that it ran once.
    EXPECT_EQ (processor.imageLoadersMade.load(), 1);
    EXPECT_EQ (processor.lastLoader->textReads.load(), 1);
    EXPECT_EQ (processor.skinComponent.getNumChildComponents(), 2);
}

// The test executable carries the archive the build packs for the plug-in beside it, as the
// standalone application does.
TEST (ProductSkin, MainPanelComesFromThePackedArchive)
{
    TonewickProcessor processor;
    auto& loader = processor.getUILoader();

    // The cast shows which kind of loader the product chose; the source behind it is checked
    // separately, because a loader can exist without an archive.
    auto* images = dynamic_cast<PackedAssetImageLoader*> (&loader.getImageLoader());
    ASSERT_NE (images, nullptr);
    ASSERT_NE (images->getSource(), nullptr) << "assets.pak is not beside the test executable";

    EXPECT_EQ (processor.skinComponent.getBounds(), juce::Rectangle<int> (0, 0, 2430, 1733));

    // Beyond the class, two entries check the strip length: 61 frames for the volume knob and 2
    // for the lamp. A strip cut short in the archive or the layout would otherwise still pass as
    // the right type.
    const std::pair<const char*, std::function<bool (juce::Component*)>> expected[] = {
        { "Background", [] (auto* c) { return is<ImageComponent> (c); } },
        { "BackgroundLedOn", [] (auto* c) { return is<ImageComponent> (c); } },
        { "Volume Knob", [] (auto* c) { auto* knob = dynamic_cast<KnobComponent*> (c); return knob != nullptr && knob->getNumFrames() == 61; } },
        { "Power Switch", [] (auto* c) { return is<TwoPositionSwitchKnob> (c); } },
        { "Pedal Switch", [] (auto* c) { return is<TwoPositionSwitchKnob> (c); } },
        { "Vibrato Switch", [] (auto* c) { return is<DragToggleSwitchKnob> (c); } },
        { "Power Lamp", [] (auto* c) { auto* lamp = dynamic_cast<LampComponent*> (c); return lamp != nullptr && lamp->getNumFrames() == 2; } },
        { "FX Button", [] (auto* c) { return is<HoverFrameButton> (c); } },
    };

    // The count is compared with the table's size, so an element added to the layout fails here
    // until it is listed above.
    EXPECT_EQ (loader.getNumComponents(), (int) std::size (expected));
    for (const auto& [name, isExpected] : expected)
        EXPECT_TRUE (isExpected (loader.getComponent (name))) << name;

    // Its images decoded: the background draws the archive's panel, not the missing-image mark.
    auto* background = dynamic_cast<ImageComponent*> (loader.getComponent ("Background"));
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getImage().getWidth(), 2430);
}

// Every element of both layouts in the archive names images that are there: a whole film strip,
// a main image, a hit mask. The editor finds its components by these names and types.
TEST (ProductSkin, BothLayoutsFindEveryImageInTheArchive)
{
    // No processor is involved: the layouts are read as plain XML, so a bad image name is reported
    // by element rather than hidden in a built component.
    PackedAssetImageLoader images (nw::packedassets::createDefaultSource());
    ASSERT_NE (images.getSource(), nullptr) << "assets.pak is not beside the test executable";

    // Layout file, then element name, then tag. Renaming, adding or retyping an element in a
    // layout means changing this table too.
    const std::map<juce::String, std::map<juce::String, juce::String>> expectedTypes {
        { "metadata.xml",
          { { "Background", "IMAGE" }, { "BackgroundLedOn", "IMAGE" }, { "Volume Knob", "KNOB" },
            { "Power Switch", "SWITCH" }, { "Pedal Switch", "SWITCH" }, { "Vibrato Switch", "DRAG_SWITCH" },
            { "FX Button", "HOOVERABLE" }, { "Power Lamp", "LAMP" } } },
        { "metadata-fx.xml",
          { { "Background", "IMAGE" }, { "Main Button", "HOOVERABLE" }, { "Intensity Knob", "KNOB" },
            { "Speed Knob", "KNOB" }, { "Level Knob", "KNOB" }, { "Size Knob", "KNOB" },
            { "Reverb Switch", "SWITCH" }, { "Reverb LEDBtn", "LEDBTN" }, { "Vibrato LEDBtn", "LEDBTN" },
            { "Reverb Label", "LABEL" }, { "Vibrato Label", "LABEL" } } },
    };

    for (const auto& [layout, types] : expectedTypes)
    {
        // A layout missing from the archive reads as empty text, for which parseXML returns null;
        // the assertion stops the test before root is used.
        const auto root = juce::parseXML (images.getStringFromAsset (layout));
        ASSERT_NE (root, nullptr) << layout;
        EXPECT_EQ (root->getIntAttribute ("width"), 2430) << layout;
        EXPECT_EQ (root->getIntAttribute ("height"), 1733) << layout;

        std::map<juce::String, juce::String> seen;
        for (const auto* element : root->getChildIterator())
        {
            const auto name = element->getStringAttribute ("name");
            const auto where = layout + ": " + name;
            seen[name] = element->getTagName();
            EXPECT_EQ (element->getStringAttribute ("imageType"), "raster") << where;
            EXPECT_GT (element->getIntAttribute ("width"), 0) << where;
            EXPECT_GT (element->getIntAttribute ("height"), 0) << where;

            // An absent attribute reads as an empty string, or as 0 for a number, so each of these
            // three image checks applies only to elements that use that kind of image.
            if (const auto file = element->getStringAttribute ("file"); file.isNotEmpty())
                EXPECT_TRUE (images.loadImageByFilename (file).isValid()) << where;

            if (const auto frames = element->getIntAttribute ("numberOfFrames"); frames > 0)
                // Every frame, not only the strip's length: a missing frame keeps its place.
                EXPECT_EQ (ImageLoader::countValid (images.loadImageSequence (element->getStringAttribute ("fileNamePrefix"), frames,
                                                                              element->getStringAttribute ("fileNameSuffix"))),
                           frames) << where;

            // hasAlphaChannel() is also false for an image that did not load, so this one check
            // covers both a missing mask and one without transparency.
            if (const auto mask = element->getStringAttribute ("hitboxMask"); mask.isNotEmpty())
                EXPECT_TRUE (images.loadImageByFilename (mask).hasAlphaChannel()) << where;
        }

        // Comparing whole maps catches a missing element, an extra one and a changed tag alike.
        EXPECT_EQ (seen, types) << layout;
    }
}

TEST (ProductSkin, RegisteringTheFactoriesAgainKeepsOneHoverFrameButtonFactory)
{
    TonewickProcessor processor;
    auto& registry = processor.getUILoader().getFactoryRegistry();
    // Taken before the second registration, so that a repeat which added entries would show as a
    // difference.
    const int registered = registry.getNumRegistered();

    processor.registerGUIFactories();

    EXPECT_EQ (registry.getNumRegistered(), registered);
    EXPECT_EQ (registered, 14);
    // The product puts its own button under "HOOVERABLE", where the family keeps the built-in.
    // "LED" must still give the built-in hover switch, so the replacement touches no key but its
    // own. The prefix names a strip of the product archive, as "sw_" exists only in the in-memory
    // skin.
    EXPECT_TRUE (is<HoverFrameButton> (build (processor.getUILoader(), "HOOVERABLE", "fx_button_").get()));
    EXPECT_TRUE (is<HooverableSwitchComponent> (build (processor.getUILoader(), "LED", "fx_button_").get()));
}

// The effects panel built as its editor will build it: every element a real component, and an
// LED's hover lighting its label.
TEST (ProductSkin, EffectsPanelBuildsWithoutPlaceholders)
{
    PackedAssetImageLoader images (nw::packedassets::createDefaultSource());
    ASSERT_NE (images.getSource(), nullptr) << "assets.pak is not beside the test executable";

    // Locals are destroyed in reverse order, so the parent and the image loader both outlive the
    // UILoader that was given them.
    juce::Component parent;
    UILoader loader (parent, images);
    // These have to be registered before loadUI() builds the layout. IMAGE and KNOB, which the
    // layout also uses, are not among them and come from the loader's built-ins.
    auto& registry = loader.getFactoryRegistry();
    registry.registerFactory<TwoPositionSwitchKnobFactory> ("SWITCH", UILoader::rasterImageType);
    registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH", UILoader::rasterImageType, DragToggleSwitchKnobFactory::vertical);
    registry.registerFactory<SwitchFactory> ("TOGGLE", UILoader::rasterImageType);
    registry.registerFactory<LampFactory> ("LAMP", UILoader::rasterImageType);
    registry.registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", UILoader::rasterImageType);
    registry.registerFactory<LedButtonFactory> ("LEDBTN", UILoader::rasterImageType);
    registry.registerFactory<LabelSwitchFactory> ("LABEL", UILoader::rasterImageType);
    ASSERT_TRUE (loader.loadUI ("metadata-fx.xml"));

    // The same eleven elements that the table in BothLayoutsFindEveryImageInTheArchive lists for
    // this layout.
    EXPECT_EQ (loader.getNumComponents(), 11);
    for (const auto& [name, component] : loader.getNamedComponents())
        EXPECT_FALSE (is<PlaceholderComponent> (component)) << name;

    auto* led = dynamic_cast<LedButton*> (loader.getComponent ("Reverb LEDBtn"));
    auto* label = dynamic_cast<LabelSwitch*> (loader.getComponent ("Reverb Label"));
    ASSERT_NE (led, nullptr);
    ASSERT_NE (label, nullptr);
    // Neither component knows of the other; whoever owns the panel links them through this
    // callback. It holds a plain pointer, so the label must live as long as the LED can still
    // report hovers.
    led->onHoverChanged = [label] (bool hovered) { label->setHighlighted (hovered); };
    // The handlers are called directly with an event at the origin, so the result does not depend
    // on where the real mouse is.
    led->mouseEnter (SkinTest::mouseEvent (*led, {}, {}, {}));
    EXPECT_TRUE (label->isHighlighted());
    led->mouseExit (SkinTest::mouseEvent (*led, {}, {}, {}));
    EXPECT_FALSE (label->isHighlighted());
}
