#include "kx_ui_loader/components/SwitchComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
SwitchComponent::SwitchComponent (const juce::String& name, std::vector<juce::Image> f)
    : juce::ToggleButton (name), frames (std::move (f))
{
    setOpaque (false);
    setToggleState (false, juce::dontSendNotification);
}

void SwitchComponent::paintButton (juce::Graphics& g, bool, bool)
{
    SkinDrawing::drawFrame (g, *this, frames, getToggleState() ? 1 : 0, "Switch: " + getName());
}

HooverableSwitchComponent::HooverableSwitchComponent (const juce::String& name, std::vector<juce::Image> f)
    : juce::ToggleButton (name), frames (std::move (f))
{
    setOpaque (false);
    setToggleState (false, juce::dontSendNotification);
}

void HooverableSwitchComponent::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (highlighted)
        SkinDrawing::drawFrame (g, *this, frames, 0, "Switch: " + getName());
}
} // namespace KorvaneDigital::UILoading
