/*
 * Maps logical names to compiled-in PNG resources and decodes them through the shared image cache;
 * the prefetch calls take the same path.
 */
#include "KX_core/assets/KXImageAssets.h"

#include "KX_core/assets/CachedImageDecode.h"
#include "KX_core/assets/RawData.h"

#include <cstring>

juce::Image getKXImageFromAssets (const char* logicalName)
{
    if (logicalName == nullptr)
        return {};

    // The tag keeps these keys apart from other images of the same name: "info" is hashed as
    // "info@korvane_kxcore_assets".
    const auto key = (juce::String (juce::CharPointer_UTF8 (logicalName)) + kxCoreAssetsTag).hashCode64();

    const char* resourceName = nullptr;

    if (std::strcmp (logicalName, "SettingsLogo") == 0)
        resourceName = "Settings_Logo_png";
    else if (std::strcmp (logicalName, "MainMenu") == 0)
        resourceName = "MainMenu_Icon_png";
    else if (std::strcmp (logicalName, "info") == 0)
        resourceName = "info_png";
    else
        return {};

    // Runs only when the key is neither cached nor being decoded by another thread.
    return getCachedOrDecode (key, [resourceName]
                              {
                                  const RawData resource (resourceName);

                                  if (resource.data == nullptr || resource.size <= 0)
                                      return juce::Image();

                                  return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
                              });
}

std::vector<std::function<juce::Image()>> kxImageDecodes()
{
    std::vector<std::function<juce::Image()>> decodes;
    // The names are string literals, so the captured pointers stay valid after the loop.
    for (const auto* name : { "info", "SettingsLogo", "MainMenu" })
        decodes.push_back ([name] { return getKXImageFromAssets (name); });
    return decodes;
}
