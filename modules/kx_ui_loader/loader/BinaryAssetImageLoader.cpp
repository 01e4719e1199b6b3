/*
 * Looks up an image's bytes in a compiled-in resource table and has them decoded through a cache.
 * An empty name, an unknown file or an empty resource gives an invalid image.
 */
#include "kx_ui_loader/loader/BinaryAssetImageLoader.h"

#include "kx_ui_loader/loader/ImageDecodePool.h"

namespace KorvaneDigital::UILoading
{
BinaryAssetImageLoader::BinaryAssetImageLoader (const char* const* namedResourceList, int count, DataLookup getNamedResource,
                                                FileNameLookup getNamedResourceOriginalFilename)
    : BinaryAssetLoader (namedResourceList, count, getNamedResource, getNamedResourceOriginalFilename),
      cacheTag ("@binary:" + juce::String::toHexString ((juce::pointer_sized_int) namedResourceList))
{
}

juce::Image BinaryAssetImageLoader::loadImageByFilename (const juce::String& fileName) const
{
    if (fileName.isEmpty())
        return {};

    int size = 0;
    const auto* data = getBinaryDataForFile (fileName, size);

    if (data == nullptr || size <= 0)
        return {};

    // The key joins resource name and table tag, so equal names in two tables do not return each
    // other's image.
    return decodeCached (getResourceName (fileName) + cacheTag, data, (size_t) size);
}

ImageDecodePool* BinaryAssetImageLoader::getDecodePool() const
{
    return &ImageDecodePool::forCompiledInResources();
}

juce::String BinaryAssetImageLoader::getStringFromAsset (const juce::String& fileName) const
{
    // The class name in front is needed: an unqualified call would pick this override and recurse
    // without end.
    return BinaryAssetLoader::getStringFromAsset (fileName);
}
} // namespace KorvaneDigital::UILoading
