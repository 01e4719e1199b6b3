/*
 * The loadImageSequence overloads only build file names; loadImageSequenceFromFilenames then fills
 * one slot per name through the virtual loadImageByFilename, on the worker pool for long lists.
 * decodeCached is the last step for a subclass that already has the bytes: it asks JUCE's image
 * cache first, then picks the decoder by the content and stores a valid result.
 */
#include "kx_ui_loader/loader/ImageLoader.h"

#include "kx_ui_loader/loader/ImageDecodePool.h"
#include "kx_ui_loader/loader/PackedImageDecoding.h"

#include <algorithm>

namespace KorvaneDigital::UILoading
{
std::vector<juce::Image> ImageLoader::loadImageSequence (const juce::String& prefix, int count, const juce::String& suffix) const
{
    juce::Array<int> indices;
    for (int i = 0; i < count; ++i)
        indices.add (i);

    return loadImageSequence (prefix, indices, suffix);
}

std::vector<juce::Image> ImageLoader::loadImageSequence (const juce::String& prefix, const juce::Array<int>& indices,
                                                         const juce::String& suffix) const
{
    std::vector<juce::String> names;
    for (auto index : indices)
        names.push_back (prefix + juce::String (index) + suffix);

    return loadImageSequenceFromFilenames (names);
}

std::vector<juce::Image> ImageLoader::loadImageSequence (const juce::String& prefix, const juce::Array<juce::String>& parts,
                                                         const juce::String& suffix) const
{
    std::vector<juce::String> names;
    for (const auto& part : parts)
        names.push_back (prefix + part + suffix);

    return loadImageSequenceFromFilenames (names);
}

std::vector<juce::Image> ImageLoader::loadImageSequenceFromFilenames (const std::vector<juce::String>& fileNames) const
{
    // Sized up front so that each job writes only its own slot: no lock is needed, and the images
    // keep the order of the names whatever order the jobs finish in.
    std::vector<juce::Image> images (fileNames.size());
    const auto load = [&] (int i) { images[(size_t) i] = loadImageByFilename (fileNames[(size_t) i]); };

    // The pool is asked for only here: asking makes it.
    auto* pool = (int) fileNames.size() > parallelThreshold ? getDecodePool() : nullptr;

    // With a threshold of 10, ten names load one by one on the calling thread and eleven go to the
    // pool.
    if (pool != nullptr)
        pool->runAndWait ((int) fileNames.size(), load);
    else
        for (int i = 0; i < (int) fileNames.size(); ++i)
            load (i);

    // One valid frame out of 20 still gives 20 entries; none gives an empty vector, so callers can
    // test for empty.
    if (countValid (images) == 0)
        return {};

    for (size_t i = 0; i < images.size(); ++i)
        if (! images[i].isValid())
            juce::Logger::writeToLog ("Could not load " + fileNames[i] + " (frame " + juce::String ((int) i) + " of "
                                      + juce::String ((int) images.size()) + ")");

    return images;
}

int ImageLoader::countValid (const std::vector<juce::Image>& images)
{
    return (int) std::count_if (images.begin(), images.end(), [] (const juce::Image& image) { return image.isValid(); });
}

juce::Image ImageLoader::decodeCached (const juce::String& cacheKey, const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    // The cache finds images by this hash alone and never compares the key text, so everything
    // that tells two images apart has to be in the key.
    const auto hash = cacheKey.hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (hash); cached.isValid())
        return cached;

    auto image = PackedImageDecoding::isPackedImage (data, size) ? PackedImageDecoding::decode (data, size)
                                                                 : juce::ImageFileFormat::loadFrom (data, size);

    // A failed decode is not stored, so the next request for the same key tries again.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);

    return image;
}
} // namespace KorvaneDigital::UILoading
