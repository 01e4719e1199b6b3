/*
 * Serves compiled-in images through juce::ImageCache. Each lookup hashes its name into a key, asks
 * the cache, and on a miss decodes the bytes and stores the result under that key. The const char*
 * overload goes through the logical table first and hands an unlisted name to the juce::String
 * overload, which takes it as a resource identifier. Knob frames build their identifier from
 * prefix and number and have keys of their own.
 */
#include "Tonewick_core/assets/TonewickImageAssets.h"

#include "KX_core/assets/RawData.h"

#include <cstring>

namespace
{
// The image cache is shared by the whole process, so the tag keeps these keys apart from an entry
// stored under the hash of the bare name.
juce::int64 cacheKeyFor (const juce::String& name)
{
    return (name + tonewickAssetsTag).hashCode64();
}

juce::Image decodeResource (const char* identifier)
{
    const RawData resource (identifier);

    // The size is tested before the cast below, where a negative value would turn into a huge
    // size_t.
    if (resource.data == nullptr || resource.size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}

juce::Image decodeAndCache (const char* identifier, juce::int64 key)
{
    auto image = decodeResource (identifier);
    juce::ImageCache::addImageToCache (image, key); // ignores an invalid image
    return image;
}

// With logicalOnly a picture asked for by both its logical and its resource name is decoded and
// cached separately for each. logicalAndResource goes through the resource lookup, so both names
// share one decoded image.
enum class CacheKeys
{
    logicalOnly,
    logicalAndResource
};

struct LogicalImage
{
    const char* logicalName;
    const char* resourceIdentifier;
    CacheKeys keys;
};

// Checked in this order; the first match decides.
constexpr LogicalImage logicalImages[] = {
    { "SettingsUp", "SettingsOff_png", CacheKeys::logicalOnly },
    { "MainMenu", "MainMenu_Icon_png", CacheKeys::logicalOnly },
    { "SettingsHover", "SettingsHover_png", CacheKeys::logicalOnly },
    { "FaderHandle", "FaderHandle_png", CacheKeys::logicalOnly },
    { "FaderHoverHandle", "FaderHandle_hover_png", CacheKeys::logicalOnly },
    { "SettingsLogo", "Settings_Logo_png", CacheKeys::logicalOnly },
    { "CAB_off", "CAB_off_menu_png", CacheKeys::logicalAndResource },
    { "CAB_off_hover", "CAB_off_menu_hover_png", CacheKeys::logicalAndResource },
    { "CAB_IR", "CAB_IR_menu_png", CacheKeys::logicalAndResource },
    { "CAB_IR_hover", "CAB_IR_menu_hover_png", CacheKeys::logicalAndResource },
    { "info", "info_png", CacheKeys::logicalOnly },
    { "Switch1_Down", "Switch1_Down_png", CacheKeys::logicalOnly },
    { "Switch1_Up", "Switch1_Up_png", CacheKeys::logicalOnly },
};
} // namespace

juce::Image getImageFromAssets (const juce::String& resourceName)
{
    const auto key = cacheKeyFor (resourceName);

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    return decodeAndCache (resourceName.toRawUTF8(), key);
}

juce::Image getImageFromAssets (const char* logicalName)
{
    if (logicalName == nullptr)
        return {};

    // The explicit UTF-8 pointer matters because juce::String's plain const char* constructor
    // expects ASCII.
    const juce::String name { juce::CharPointer_UTF8 (logicalName) };
    const auto key = cacheKeyFor (name);

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    for (const auto& row : logicalImages)
    {
        if (std::strcmp (logicalName, row.logicalName) != 0)
            continue;

        if (row.keys == CacheKeys::logicalOnly)
            return decodeAndCache (row.resourceIdentifier, key);

        // The juce::String wrapper picks the other overload; the bare pointer would call this one
        // again with the identifier. "CAB_off" ends up cached under its own key and under that of
        // "CAB_off_menu_png".
        auto image = getImageFromAssets (juce::String (row.resourceIdentifier));
        juce::ImageCache::addImageToCache (image, key);
        return image;
    }

    return getImageFromAssets (name);
}

std::string knobDialFrameIdentifier (int frameNumber, const std::string& prefix)
{
    std::string identifier = prefix;

    // The two tests add up: 7 passes both and gets "00", 42 passes only this one and gets "0", 100
    // gets none.
    if (frameNumber <= 99)
        identifier += '0';

    if (frameNumber <= 9)
        identifier += '0';

    return identifier + std::to_string (frameNumber) + "_png";
}

juce::Image getKnobDialImageFromAssetsForNo (int frameNumber, std::string prefix)
{
    const auto identifier = knobDialFrameIdentifier (frameNumber, prefix);
    // The extra prefix gives a frame a different key from the one getImageFromAssets would use for
    // the same identifier.
    const auto key = cacheKeyFor ("KnobAsset_" + juce::String (identifier));

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    return decodeAndCache (identifier.c_str(), key);
}
