/*
 * Draws a button whose frame depends on hover alone, and builds it from an element's metadata. The
 * factory passes on any non-empty strip, so a single invalid frame in it shows up later as the
 * missing mark in paintButton.
 */
#include "kx_ui_loader/hover/HoverFrameButton.h"

using namespace KorvaneDigital::UILoading;

HoverFrameButton::HoverFrameButton (const juce::String& name, std::vector<juce::Image> f, juce::Image hitboxMask)
    : juce::Button (name), SkinFrames (*this, std::move (f), {}, std::move (hitboxMask))
{
    setOpaque (false);
}

void HoverFrameButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    drawFrame (g, getFrameIndex (highlighted), "Button: " + getName());
}

std::unique_ptr<juce::Component> HoverFrameButtonFactory::createComponent (const ComponentMetadata& metadata)
{
    auto frames = loadFrames (metadata);

    // Tested before the frames are moved away; the hit mask is loaded only when there is a button
    // to give it to.
    if (frames.empty())
        return std::make_unique<PlaceholderComponent> (metadata.name);

    return std::make_unique<HoverFrameButton> (metadata.name, std::move (frames), loadHitMask (metadata));
}
