#include <gtest/gtest.h>

#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "ui_loader/SkinTestSupport.h"

using namespace KorvaneDigital::UILoading;

namespace
{
ComponentMetadata stripElement (const juce::String& type, const juce::String& prefix, int frames)
{
    ComponentMetadata metadata;
    metadata.type = type;
    metadata.imageType = "raster";
    metadata.name = "Element";
    metadata.fileNamePrefix = prefix;
    metadata.fileNameSuffix = ".png";
    metadata.numberOfFrames = frames;
    return metadata;
}

struct RegistryFixture
{
    RegistryFixture() { images.addStrip ("hover_", { juce::Colours::black, juce::Colours::white }); }

    std::unique_ptr<juce::Component> build (const juce::String& type, const juce::String& imageType = "raster")
    {
        auto* factory = loader.getFactoryRegistry().getFactory (type, imageType);
        return factory != nullptr ? factory->createComponent (stripElement (type, "hover_", 2)) : nullptr;
    }

    SkinTest::MemoryImageLoader images;
    juce::Component parent;
    UILoader loader { parent, images };
};
} // namespace

TEST (ComponentFactoryRegistry, KeyIsTypeAndImageType)
{
    EXPECT_EQ (ComponentFactoryRegistry::getKey ("KNOB", "raster"), "KNOB:raster");
    EXPECT_EQ (ComponentFactoryRegistry::getKey ("TWEENABLE", ""), "TWEENABLE");
}

// Registering "HOOVERABLE"/"raster" over the built-in, twice, leaves one creator: the last one.
TEST (ComponentFactoryRegistry, LaterRegistrationReplacesTheEarlierCreator)
{
    RegistryFixture fixture;
    auto& registry = fixture.loader.getFactoryRegistry();
    const int registered = registry.getNumRegistered();

    // The built-in factory has already been made and used before the product registers its own.
    auto builtIn = fixture.build ("HOOVERABLE");
    EXPECT_NE (dynamic_cast<HooverableSwitchComponent*> (builtIn.get()), nullptr);

    registry.registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", "raster");
    registry.registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", "raster");

    EXPECT_EQ (registry.getNumRegistered(), registered);
    auto replaced = fixture.build ("HOOVERABLE");
    EXPECT_NE (dynamic_cast<HoverFrameButton*> (replaced.get()), nullptr);

    // "LED" shared the built-in factory and keeps it.
    auto led = fixture.build ("LED");
    EXPECT_NE (dynamic_cast<HooverableSwitchComponent*> (led.get()), nullptr);
}

TEST (ComponentFactoryRegistry, LookupByTypeAndImageType)
{
    RegistryFixture fixture;
    auto& registry = fixture.loader.getFactoryRegistry();

    auto isPlaceholderFactory = [] (ComponentFactory* factory) { return dynamic_cast<PlaceholderComponentFactory*> (factory) != nullptr; };

    EXPECT_NE (dynamic_cast<KnobComponentFactory*> (registry.getFactory ("KNOB", "raster")), nullptr);
    EXPECT_EQ (registry.getFactory ("KNOB", "raster"), registry.getFactory ("KNOB", "raster")); // made once
    EXPECT_NE (dynamic_cast<ComboBoxFactory*> (registry.getFactory ("DROPDOWN", "raster")), nullptr); // registered without: serves any

    // Keys nothing serves get a placeholder factory, kept under their key.
    auto* unknown = registry.getFactory ("NO_SUCH_TYPE", "raster");
    EXPECT_TRUE (isPlaceholderFactory (unknown));
    EXPECT_EQ (registry.getFactory ("NO_SUCH_TYPE", "raster"), unknown);
    EXPECT_TRUE (isPlaceholderFactory (registry.getFactory ("KNOB", "vector")));
}

// A KNOB without an image type caches a placeholder under the bare type, which then serves the
// KNOB:raster elements after it too; a layout whose first KNOB carries "raster" gets knobs.
TEST (ComponentFactoryRegistry, PlaceholderCachedUnderTheBareTypeServesLaterElements)
{
    {
        RegistryFixture fixture;
        auto& registry = fixture.loader.getFactoryRegistry();
        auto* bare = registry.getFactory ("KNOB", "");
        EXPECT_NE (dynamic_cast<PlaceholderComponentFactory*> (bare), nullptr);
        EXPECT_EQ (registry.getFactory ("KNOB", "raster"), bare);
    }
    {
        RegistryFixture fixture;
        auto& registry = fixture.loader.getFactoryRegistry();
        EXPECT_NE (dynamic_cast<KnobComponentFactory*> (registry.getFactory ("KNOB", "raster")), nullptr);
        EXPECT_NE (dynamic_cast<KnobComponentFactory*> (registry.getFactory ("KNOB", "raster")), nullptr);
    }
}
