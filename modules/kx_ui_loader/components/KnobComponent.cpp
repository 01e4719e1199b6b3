#include "kx_ui_loader/components/KnobComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
KnobComponent::KnobComponent (const juce::String& name, std::vector<juce::Image> f)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), frames (std::move (f))
{
    setName (name);
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setRange (0.0, 1.0);
    setValue (0.5, juce::dontSendNotification);
}

int KnobComponent::getFrameIndex() const
{
    const auto span = getMaximum() - getMinimum();

    if (frames.empty() || span <= 0.0)
        return 0;

    const auto proportion = juce::jlimit (0.0, 1.0, (getValue() - getMinimum()) / span);
    return juce::jlimit (0, (int) frames.size() - 1, (int) ((double) (frames.size() - 1) * proportion));
}

void KnobComponent::paint (juce::Graphics& g)
{
    SkinDrawing::drawFrame (g, *this, frames, getFrameIndex(), "Knob: " + getName());
}
} // namespace KorvaneDigital::UILoading
