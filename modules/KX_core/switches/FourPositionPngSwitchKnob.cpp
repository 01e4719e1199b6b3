/*
 * Maps the value to one of four frames and steps it at a click.
 */
#include "KX_core/switches/FourPositionPngSwitchKnob.h"

int FourPositionPngSwitchKnob::frameIndexForValue (double value)
{
    // Truncates: 2.9 shows frame 1, and 7 shows frame 3.
    const int position = (int) value;
    return position <= 0 ? 0 : juce::jmin (position, 4) - 1;
}

void FourPositionPngSwitchKnob::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() || isHostReservedMouseChord (e.mods))
        return;

    juce::Slider::mouseUp (e);

    if (isEnabled() && valueLabel != nullptr)
        valueLabel->setVisible (false);

    // At a height of 100, a move under 15 pixels is a click. After 4 comes 0, which a range
    // starting at 1 limits to 1.
    if ((float) e.getDistanceFromDragStart() < 0.15f * localFloatBounds.getHeight())
        setValue ((double) (((int) getValue() + 1) % 5), juce::sendNotificationSync);
}

void FourPositionPngSwitchKnob::paint (juce::Graphics& g)
{
    if (! isReadyToDraw)
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    drawFrame (g, frameIndexForValue (getValue()), localFloatBounds);
}
