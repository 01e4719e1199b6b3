#include "kx_ui_loader/loader/PackedAssetImageLoader.h"

#include "kx_ui_loader/loader/ImageDecodePool.h"

#include <mutex>

namespace KorvaneDigital::UILoading
{
namespace
{
/** A number per archive source for the keys of the shared image cache, the same for every
    loader of one source. An address alone would not do: a source that lives at the address of
    an earlier, freed one would be served the earlier archive's images. */
juce::String cacheTagFor (const std::shared_ptr<const nw::packedassets::PackedAssetSource>& source)
{
    if (source == nullptr)
        return "@packed:none";

    static std::mutex lock;
    static std::vector<std::pair<std::weak_ptr<const nw::packedassets::PackedAssetSource>, std::uint64_t>> known;
    static std::uint64_t lastNumber = 0;

    const std::scoped_lock guard (lock);
    std::erase_if (known, [] (const auto& entry) { return entry.first.expired(); });

    for (const auto& [owner, number] : known)
        if (! owner.owner_before (source) && ! source.owner_before (owner))
            return "@packed:" + juce::String ((juce::int64) number);

    known.emplace_back (source, ++lastNumber);
    return "@packed:" + juce::String ((juce::int64) lastNumber);
}
} // namespace

PackedAssetImageLoader::PackedAssetImageLoader (std::shared_ptr<const nw::packedassets::PackedAssetSource> s)
    : source (std::move (s)), cacheTag (cacheTagFor (source))
{
}

std::optional<std::vector<std::uint8_t>> PackedAssetImageLoader::fetchBytes (const juce::String& fileName) const
{
    if (source == nullptr || fileName.isEmpty())
        return std::nullopt;

    return source->getBytes (fileName.toStdString());
}

juce::Image PackedAssetImageLoader::loadImageByFilename (const juce::String& fileName) const
{
    if (source == nullptr || fileName.isEmpty())
        return {};

    const auto key = fileName + cacheTag;

    if (auto cached = juce::ImageCache::getFromHashCode (key.hashCode64()); cached.isValid())
        return cached;

    const auto bytes = fetchBytes (fileName);

    if (! bytes.has_value())
        return {};

    return decodeCached (key, bytes->data(), bytes->size());
}

ImageDecodePool* PackedAssetImageLoader::getDecodePool() const
{
    return &ImageDecodePool::forPackedArchive();
}

juce::String PackedAssetImageLoader::getStringFromAsset (const juce::String& fileName) const
{
    const auto bytes = fetchBytes (fileName);

    if (! bytes.has_value() || bytes->empty())
        return {};

    return juce::String::createStringFromData (bytes->data(), (int) bytes->size());
}
} // namespace KorvaneDigital::UILoading
