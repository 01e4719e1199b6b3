#pragma once

#include "kx_ui_loader/loader/ComponentFactory.h"

// The family's image widgets for the skin loader. Each returns null (the loader logs and skips
// the element) when no frame of the element's film strip loads.

/** Builds a TwoPositionSwitchKnob. */
class TwoPositionSwitchKnobFactory : public KorvaneDigital::UILoading::ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const KorvaneDigital::UILoading::ComponentMetadata& metadata) override;
};

/** Builds a DragToggleSwitchKnob of the orientation it was registered with. */
class DragToggleSwitchKnobFactory : public KorvaneDigital::UILoading::ComponentFactory
{
public:
    enum Orientation
    {
        vertical = 0,
        horizontal = 1
    };

    DragToggleSwitchKnobFactory (KorvaneDigital::UILoading::ImageLoader& loader, Orientation o) : ComponentFactory (loader), orientation (o) {}
    std::unique_ptr<juce::Component> createComponent (const KorvaneDigital::UILoading::ComponentMetadata& metadata) override;

private:
    const Orientation orientation;
};

/** Builds a LampComponent. */
class LampFactory : public KorvaneDigital::UILoading::ComponentFactory
{
public:
    using ComponentFactory::ComponentFactory;
    std::unique_ptr<juce::Component> createComponent (const KorvaneDigital::UILoading::ComponentMetadata& metadata) override;
};
