#include "KX_core/assets/KXImageAssets.h"

#include "KX_core/assets/RawData.h"

#include <cstring>

juce::Image getKXImageFromAssets (const char* logicalName)
{
    if (logicalName == nullptr)
        return {};

    const auto key = (juce::String (juce::CharPointer_UTF8 (logicalName)) + kxCoreAssetsTag).hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    const char* resourceName = nullptr;

    if (std::strcmp (logicalName, "SettingsLogo") == 0)
        resourceName = "Settings_Logo_png";
    else if (std::strcmp (logicalName, "MainMenu") == 0)
        resourceName = "MainMenu_Icon_png";
    else if (std::strcmp (logicalName, "info") == 0)
        resourceName = "info_png";
    else
        return {};

    const RawData resource (resourceName);

    if (resource.data == nullptr || resource.size <= 0)
        return {};

    auto image = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
    juce::ImageCache::addImageToCache (image, key);
    return image;
}
