/*
 * Parses the named resource once at construction and keeps the drawable, so painting only has to
 * scale it into the float bounds.
 */
#include "KX_core/widgets/SVGImage.h"

#include "KX_core/assets/RawData.h"

SVGImage::SVGImage (const juce::String& componentName, const juce::String& resourceIdentifier)
    : FloatPrecisionComponent (componentName)
{
    const RawData resource (resourceIdentifier.toRawUTF8());

    if (resource.data != nullptr && resource.size > 0)
        drawable = juce::Drawable::createFromImageData (resource.data, (size_t) resource.size);
}

void SVGImage::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, localFloatBounds, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void SVGImage::mouseUp (const juce::MouseEvent&)
{
    // onClick is public and may be set to an empty function, which would throw if called.
    if (onClick)
        onClick();
}
