/*
 * Shows a slider's value as one frame of a film strip. Painting asks for the frame index afresh
 * each time, so no frame state has to be kept in step with the value.
 */
#include "kx_ui_loader/components/KnobComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
KnobComponent::KnobComponent (const juce::String& name, std::vector<juce::Image> f, juce::Image mask, juce::Image hitMask)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), SkinFrames (*this, std::move (f), std::move (mask), std::move (hitMask))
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

    // Guards the division by the span and the upper limit below, which would be -1 without frames.
    if (getNumFrames() == 0 || span <= 0.0)
        return 0;

    const auto proportion = juce::jlimit (0.0, 1.0, (getValue() - getMinimum()) / span);
    // The index is cut off, not rounded: with 4 frames, 0.5 gives 1.5 and shows frame 1, and the
    // last frame appears only at the maximum.
    return juce::jlimit (0, getNumFrames() - 1, (int) ((double) (getNumFrames() - 1) * proportion));
}

void KnobComponent::paint (juce::Graphics& g)
{
    if (getNumFrames() == 0)
        return SkinDrawing::drawMissing (g, *this, "No Images Provided");

    drawFrame (g, getFrameIndex(), "Knob: " + getName());
}
} // namespace KorvaneDigital::UILoading
