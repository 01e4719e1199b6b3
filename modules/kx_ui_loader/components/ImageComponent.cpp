#include "kx_ui_loader/components/ImageComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
ImageComponent::ImageComponent (const juce::String& name, juce::Image img)
    : juce::Component (name), image (std::move (img))
{
    setOpaque (false);
}

void ImageComponent::paint (juce::Graphics& g)
{
    if (image.isValid())
        SkinDrawing::drawImage (g, *this, image);
    else
        SkinDrawing::drawMissing (g, *this, "Image: " + getName());
}

TweenableComponent::TweenableComponent (const ComponentMetadata& metadata, juce::Image img)
    : ImageComponent (metadata.name, std::move (img)),
      minX (metadata.minX), minY (metadata.minY), maxX (metadata.maxX), maxY (metadata.maxY)
{
}

void TweenableComponent::setNormalizedValue (float newValue)
{
    value = juce::jlimit (0.0f, 1.0f, newValue);

    getProperties().set (SkinProperties::x, juce::roundToInt ((float) minX + value * (float) (maxX - minX)));
    getProperties().set (SkinProperties::y, juce::roundToInt ((float) minY + value * (float) (maxY - minY)));

    if (onNewPositionNeeded)
        onNewPositionNeeded();

    repaint();
}
} // namespace KorvaneDigital::UILoading
