#include "kx_ui_loader/loader/ImageLoader.h"

namespace KorvaneDigital::UILoading
{
std::vector<juce::Image> ImageLoader::loadImageSequence (const juce::String& prefix, int count, const juce::String& suffix) const
{
    std::vector<juce::Image> frames;

    for (int i = 0; i < count; ++i)
        if (auto image = loadImageByFilename (prefix + juce::String (i) + suffix); image.isValid())
            frames.push_back (std::move (image));

    return frames;
}

juce::Image ImageLoader::decodeCached (const juce::String& cacheKey, const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto hash = cacheKey.hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (hash); cached.isValid())
        return cached;

    auto image = juce::ImageFileFormat::loadFrom (data, size);

    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);

    return image;
}
} // namespace KorvaneDigital::UILoading
