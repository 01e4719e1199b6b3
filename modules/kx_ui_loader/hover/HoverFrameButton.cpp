#include "kx_ui_loader/hover/HoverFrameButton.h"

#include "kx_ui_loader/components/SkinDrawing.h"

using namespace KorvaneDigital::UILoading;

HoverFrameButton::HoverFrameButton (const juce::String& name, std::vector<juce::Image> f)
    : juce::Button (name), frames (std::move (f))
{
    setOpaque (false);
}

void HoverFrameButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    SkinDrawing::drawFrame (g, *this, frames, getFrameIndex (highlighted), "Button: " + getName());
}

std::unique_ptr<juce::Component> HoverFrameButtonFactory::createComponent (const ComponentMetadata& metadata)
{
    return makeFilmStripComponent<HoverFrameButton> (metadata);
}
