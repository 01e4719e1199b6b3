#include "Tonewick_core/skin/SkinWidgetFactories.h"

#include "Tonewick_core/skin/DragToggleSwitchKnob.h"
#include "Tonewick_core/skin/LampComponent.h"
#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"

using KorvaneDigital::UILoading::ComponentMetadata;

std::unique_ptr<juce::Component> TwoPositionSwitchKnobFactory::createComponent (const ComponentMetadata& metadata)
{
    auto frames = loadFrames (metadata);

    if (frames.empty())
        return nullptr;

    return std::make_unique<TwoPositionSwitchKnob> (metadata.name, std::move (frames));
}

std::unique_ptr<juce::Component> DragToggleSwitchKnobFactory::createComponent (const ComponentMetadata& metadata)
{
    auto frames = loadFrames (metadata);

    if (frames.empty())
        return nullptr;

    return std::make_unique<DragToggleSwitchKnob> (metadata.name, std::move (frames), orientation == horizontal);
}

std::unique_ptr<juce::Component> LampFactory::createComponent (const ComponentMetadata& metadata)
{
    const auto frames = loadFrames (metadata);

    if (frames.empty())
        return nullptr;

    return std::make_unique<LampComponent> (metadata.name, frames);
}
