/*
 * Paints images into the fractional rectangle that a component carries in its properties, so
 * artwork keeps its exact edges although component bounds are whole pixels. drawFrame decides
 * between drawImage and drawMissing, and drawImage takes its target from getFloatRect. The missing
 * mark fills the whole-pixel bounds instead.
 */
#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading::SkinDrawing
{
juce::Rectangle<float> getFloatRect (const juce::Component& component)
{
    const auto& properties = component.getProperties();

    // All four values must be there. If one is absent the local bounds are used whole, so the two
    // sources are not mixed.
    for (const auto* id : { &SkinProperties::floatX, &SkinProperties::floatY, &SkinProperties::floatW, &SkinProperties::floatH })
        if (! properties.contains (*id))
            return component.getLocalBounds().toFloat();

    return { (float) (double) properties[SkinProperties::floatX], (float) (double) properties[SkinProperties::floatY],
             (float) (double) properties[SkinProperties::floatW], (float) (double) properties[SkinProperties::floatH] };
}

void drawImage (juce::Graphics& g, const juce::Component& component, const juce::Image& image)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, getFloatRect (component), juce::RectanglePlacement::stretchToFit);
}

void drawMissing (juce::Graphics& g, const juce::Component& component, const juce::String& text)
{
    g.setColour (juce::Colours::darkgrey.withAlpha (0.3f));
    g.fillRect (component.getLocalBounds());
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, component.getLocalBounds(), juce::Justification::centred, 1);
}

void drawFrame (juce::Graphics& g, const juce::Component& component, const std::vector<juce::Image>& frames, int index,
                const juce::String& missingText)
{
    // The range test comes first because it guards the element access: index -1, or 3 in a strip
    // of 3, ends in drawMissing.
    if (juce::isPositiveAndBelow (index, (int) frames.size()) && frames[(size_t) index].isValid())
        drawImage (g, component, frames[(size_t) index]);
    else
        drawMissing (g, component, missingText);
}
} // namespace KorvaneDigital::UILoading::SkinDrawing
