/*
 * Builds skin widgets from an element's metadata. Both switch factories leave loading to a shared
 * film-strip helper, while the lamp factory loads its frames and masks itself.
 */
#include "Tonewick_core/skin/SkinWidgetFactories.h"

#include "Tonewick_core/skin/DragToggleSwitchKnob.h"
#include "Tonewick_core/skin/LampComponent.h"
#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"

using KorvaneDigital::UILoading::ComponentMetadata;

std::unique_ptr<juce::Component> TwoPositionSwitchKnobFactory::createComponent (const ComponentMetadata& metadata)
{
    return makeFilmStripComponent<TwoPositionSwitchKnob> (metadata);
}

std::unique_ptr<juce::Component> DragToggleSwitchKnobFactory::createComponent (const ComponentMetadata& metadata)
{
    // The comparison yields the switch's bool: true for horizontal, false for vertical.
    return makeFilmStripComponent<DragToggleSwitchKnob> (metadata, orientation == horizontal);
}

std::unique_ptr<juce::Component> LampFactory::createComponent (const ComponentMetadata& metadata)
{
    auto frames = loadFrames (metadata);

    // With no frames the lamp's place is taken by a placeholder under the element's name, so the
    // result is not null here.
    if (frames.empty())
        return std::make_unique<KorvaneDigital::UILoading::PlaceholderComponent> (metadata.name);

    return std::make_unique<LampComponent> (metadata.name, frames, metadata, loadStripMask (metadata), loadHitMask (metadata));
}
