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
    auto image = imageLoader.loadImageByFilename (metadata.file);

    if (! image.isValid())
        return nullptr;

    return std::make_unique<ImageComponent> (metadata.name, std::move (image));
}

std::unique_ptr<juce::Component> TweenableComponentFactory::createComponent (const ComponentMetadata& metadata)
{
    auto image = imageLoader.loadImageByFilename (metadata.file);

    if (! image.isValid())
        return nullptr;

    auto component = std::make_unique<TweenableComponent> (metadata, std::move (image));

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
    return makeFilmStripComponent<KnobComponent> (metadata);
}

std::unique_ptr<juce::Component> RadioButtonGroupFactory::createComponent (const ComponentMetadata& metadata)
{
    return makeFilmStripComponent<RadioButtonGroup> (metadata);
}

std::unique_ptr<juce::Component> SwitchFactory::createComponent (const ComponentMetadata& metadata)
{
    return makeFilmStripComponent<SwitchComponent> (metadata);
}

std::unique_ptr<juce::Component> HooverableFactory::createComponent (const ComponentMetadata& metadata)
{
    return makeFilmStripComponent<HooverableSwitchComponent> (metadata);
}

std::unique_ptr<juce::Component> PlaceholderComponentFactory::createComponent (const ComponentMetadata& metadata)
{
    return std::make_unique<PlaceholderComponent> (metadata.name);
}
} // namespace KorvaneDigital::UILoading
