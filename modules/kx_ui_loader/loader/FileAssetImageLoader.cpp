/*
 * Turns a bare file name into a file of one folder and reads it as an image or as text. Both loads
 * go through fileFor, so the same name rule holds for both, and a failure gives an invalid image
 * or an empty string.
 */
#include "kx_ui_loader/loader/FileAssetImageLoader.h"

namespace KorvaneDigital::UILoading
{
FileAssetImageLoader::FileAssetImageLoader (const juce::File& f) : folder (f)
{
}

// A refused name gives an empty juce::File, which does not exist as a file, so callers need only
// their existsAsFile test.
juce::File FileAssetImageLoader::fileFor (const juce::String& fileName) const
{
    // Layout attributes are names inside the skin, never paths.
    if (fileName.isEmpty() || fileName.containsAnyOf ("/\\") || fileName == "." || fileName == "..")
        return {};

    return folder.getChildFile (fileName);
}

juce::Image FileAssetImageLoader::loadImageByFilename (const juce::String& fileName) const
{
    const auto file = fileFor (fileName);

    if (! file.existsAsFile())
        return {};

    // The key is the path alone; while an image stays cached, a changed file on disk is not read
    // again.
    const auto hash = file.getFullPathName().hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (hash); cached.isValid())
        return cached;

    auto image = juce::ImageFileFormat::loadFrom (file);

    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);

    return image;
}

juce::String FileAssetImageLoader::getStringFromAsset (const juce::String& fileName) const
{
    const auto file = fileFor (fileName);
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}
} // namespace KorvaneDigital::UILoading
