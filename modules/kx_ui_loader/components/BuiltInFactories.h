#pragma once

#include "kx_ui_loader/loader/ComponentFactory.h"

namespace KorvaneDigital::UILoading
{
class UILoader;

/** The factories every skin loader registers (see UILoader::registerComponentFactories). Those
    that draw images return null when their image or film strip does not load. */

/** "IMAGE": an ImageComponent of "file". */
class ImageComponentFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};

/** "TWEENABLE": a TweenableComponent of "file" that the loader places again when it moves. */
class TweenableComponentFactory : public ComponentFactory
{
public:
    TweenableComponentFactory (ImageLoader& loader, UILoader* skinLoader) : ComponentFactory (loader), uiLoader (skinLoader) {}
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;

private:
    UILoader* uiLoader;
};

/** "DROPDOWN": an empty juce::ComboBox that its owner fills. */
class ComboBoxFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};

/** "KNOB", "DIAL": a film-strip KnobComponent. */
class KnobComponentFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};

/** "BUTTONS": a RadioButtonGroup, one button per frame. */
class RadioButtonGroupFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};

/** "SWITCH" (until a product replaces it), "TOGGLE": a two-frame SwitchComponent. */
class SwitchFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};

/** "HOOVERABLE", "LED": a HooverableSwitchComponent. */
class HooverableFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};

/** "PLACEHOLDER": a PlaceholderComponent; reads no image. */
class PlaceholderComponentFactory : public ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) override;
};
} // namespace KorvaneDigital::UILoading

/** "LEDBTN": a LedButton; a placeholder with fewer than two frames. */
class LedButtonFactory : public KorvaneDigital::UILoading::ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const KorvaneDigital::UILoading::ComponentMetadata& metadata) override;
};

/** "LABEL": a LabelSwitch; a placeholder with fewer than two frames. */
class LabelSwitchFactory : public KorvaneDigital::UILoading::ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const KorvaneDigital::UILoading::ComponentMetadata& metadata) override;
};
