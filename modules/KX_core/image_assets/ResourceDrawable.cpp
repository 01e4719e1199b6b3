/*
 * Looks the identifier up through RawData and lets JUCE parse the bytes; missing or empty data
 * returns null before any parsing.
 */
#include "KX_core/image_assets/ResourceDrawable.h"

#include "KX_core/assets/RawData.h"

std::unique_ptr<juce::Drawable> createDrawableFromResource (const juce::String& resourceIdentifier)
{
    const RawData resource (resourceIdentifier.toRawUTF8());

    if (resource.data == nullptr || resource.size <= 0)
        return nullptr;

    return juce::Drawable::createFromImageData (resource.data, (size_t) resource.size);
}
