/*
 * Draws a still skin image as frame 0 of its frame set, and lets the sliding variant turn a 0 to 1
 * value into a design position. That position is stored in the component's properties, and a
 * callback then asks for the actual placement.
 */
#include "kx_ui_loader/components/ImageComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
ImageComponent::ImageComponent (const juce::String& name, juce::Image img, juce::Image mask, juce::Image hitMask)
    : juce::Component (name), SkinFrames (*this, { std::move (img) }, std::move (mask), std::move (hitMask))
{
    setOpaque (false);
}

void ImageComponent::paint (juce::Graphics& g)
{
    drawFrame (g, 0, "Image: " + getName());
}

TweenableComponent::TweenableComponent (const ComponentMetadata& metadata, juce::Image img, juce::Image mask, juce::Image hitMask)
    : ImageComponent (metadata.name, std::move (img), std::move (mask), std::move (hitMask)),
      minX (metadata.minX), minY (metadata.minY), maxX (metadata.maxX), maxY (metadata.maxY)
{
}

void TweenableComponent::setNormalizedValue (float newValue)
{
    value = juce::jlimit (0.0f, 1.0f, newValue);

    // With minX 10 and maxX 110, a value of 0.25 gives x = 35. Both coordinates are stored before
    // the callback runs, so it finds the new position.
    getProperties().set (SkinProperties::x, juce::roundToInt ((float) minX + value.load() * (float) (maxX - minX)));
    getProperties().set (SkinProperties::y, juce::roundToInt ((float) minY + value.load() * (float) (maxY - minY)));

    if (onNewPositionNeeded)
        onNewPositionNeeded();

    repaint();
}
} // namespace KorvaneDigital::UILoading
