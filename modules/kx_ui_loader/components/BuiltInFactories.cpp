/*
 * Builds the components a skin asks for from their metadata. The factories get images from the
 * image loader or frames from the film-strip helpers and hand them to the component's constructor;
 * the knob, radio group and switch receive their scaled strips in a second step. Where frames are
 * lacking, the hoverable, LED and label factories return a placeholder carrying the element's
 * name, so that the place in the layout still has a component. The tweenable factory also wires
 * its component back to the loader.
 */
#include "kx_ui_loader/components/BuiltInFactories.h"

#include "kx_ui_loader/components/ImageComponent.h"
#include "kx_ui_loader/components/KnobComponent.h"
#include "kx_ui_loader/components/PlaceholderComponent.h"
#include "kx_ui_loader/components/RadioButtonGroup.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/loader/UILoader.h"

namespace KorvaneDigital::UILoading
{
std::unique_ptr<juce::Component> ImageComponentFactory::createComponent (const ComponentMetadata& metadata)
{
    auto component = std::make_unique<ImageComponent> (metadata.name, imageLoader.loadImageByFilename (metadata.file),
                                                       loadFileMask (metadata), loadHitMask (metadata));

    // The scaled set is attached only when the metadata names a double-resolution file. It holds
    // the normal image as set 0 and the doubled one as set 1, the order ScaledImageSet::draw
    // indexes by.
    if (metadata.file2x.isNotEmpty())
        component->setScaledImageSet (std::make_unique<ScaledImageSet> (imageLoader.loadImageByFilename (metadata.file),
                                                                        imageLoader.loadImageByFilename (metadata.file2x)));
    return component;
}

std::unique_ptr<juce::Component> TweenableComponentFactory::createComponent (const ComponentMetadata& metadata)
{
    auto component = std::make_unique<TweenableComponent> (metadata, imageLoader.loadImageByFilename (metadata.file),
                                                           loadFileMask (metadata), loadHitMask (metadata));

    // The callback is stored in the component that c points to, so c is valid whenever the
    // component calls it. The loader is held as a plain pointer and must outlive the last
    // setNormalizedValue call. With a null loader the callback stays unset, and moving then just
    // updates the stored position.
    if (uiLoader != nullptr)
        component->onNewPositionNeeded = [loader = uiLoader, c = component.get()] { loader->applyLayoutToComponent (*c); };

    return component;
}

std::unique_ptr<juce::Component> ComboBoxFactory::createComponent (const ComponentMetadata& metadata)
{
    return std::make_unique<juce::ComboBox> (metadata.name);
}

std::unique_ptr<juce::Component> KnobComponentFactory::createComponent (const ComponentMetadata& metadata)
{
    auto component = makeFilmStripComponent<KnobComponent> (metadata);

    // The cast gives null for a null or differently typed result, so the scaled strips are loaded
    // and set only on a real KnobComponent.
    if (auto* knob = dynamic_cast<KnobComponent*> (component.get()))
        knob->setScaledImageSet (loadScaledStrips (metadata));

    return component;
}

std::unique_ptr<juce::Component> RadioButtonGroupFactory::createComponent (const ComponentMetadata& metadata)
{
    // The frame count is passed as an extra argument here, unlike in the knob and switch
    // factories.
    auto component = makeFilmStripComponent<RadioButtonGroup> (metadata, metadata.numberOfFrames);

    if (auto* group = dynamic_cast<RadioButtonGroup*> (component.get()))
        group->setScaledImageSet (loadScaledStrips (metadata));

    return component;
}

std::unique_ptr<juce::Component> SwitchFactory::createComponent (const ComponentMetadata& metadata)
{
    auto component = makeFilmStripComponent<SwitchComponent> (metadata);

    if (auto* button = dynamic_cast<SwitchComponent*> (component.get()))
        button->setScaledImageSet (loadScaledStrips (metadata));

    return component;
}

std::unique_ptr<juce::Component> HooverableFactory::createComponent (const ComponentMetadata& metadata)
{
    // A frame count of 0 or 1 takes the single-image path, which builds the file name from the
    // element's name and suffix: "Glow" with ".png" loads "Glow.png", and metadata.file is not
    // used for it. From 2 upwards the frames come from loadFrames, and an empty result gives a
    // placeholder.
    std::vector<juce::Image> frames;

    // A single hover image is named after the element.
    if (metadata.numberOfFrames < 2)
        frames.push_back (imageLoader.loadImageByFilename (metadata.name + metadata.fileNameSuffix));
    else if (frames = loadFrames (metadata); frames.empty())
        return std::make_unique<PlaceholderComponent> (metadata.name);

    return std::make_unique<HooverableSwitchComponent> (metadata.name, std::move (frames), loadHitMask (metadata));
}

std::unique_ptr<juce::Component> PlaceholderComponentFactory::createComponent (const ComponentMetadata& metadata)
{
    return std::make_unique<PlaceholderComponent> (metadata.name);
}
} // namespace KorvaneDigital::UILoading

using KorvaneDigital::UILoading::ComponentMetadata;
using KorvaneDigital::UILoading::ImageLoader;
using KorvaneDigital::UILoading::PlaceholderComponent;

std::unique_ptr<juce::Component> LedButtonFactory::createComponent (const ComponentMetadata& metadata)
{
    auto frames = loadFrames (metadata);

    // The decision rests on countValid, not on the vector's size, and has to come before the
    // frames are moved into the button.
    if (ImageLoader::countValid (frames) < 2)
        return std::make_unique<PlaceholderComponent> (metadata.name);

    return std::make_unique<LedButton> (metadata.name, std::move (frames));
}

std::unique_ptr<juce::Component> LabelSwitchFactory::createComponent (const ComponentMetadata& metadata)
{
    auto frames = loadFrames (metadata);

    // The limit is the same as for LedButton: a count of 1 gives a placeholder, 2 gives a
    // LabelSwitch.
    if (ImageLoader::countValid (frames) < 2)
        return std::make_unique<PlaceholderComponent> (metadata.name);

    return std::make_unique<LabelSwitch> (metadata.name, std::move (frames));
}
