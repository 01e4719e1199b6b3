#include "kx_ui_loader/loader/PackedAssetImageLoader.h"

#include "kx_ui_loader/loader/ImageDecodePool.h"
#include "kx_ui_loader/loader/PackedImageDecoding.h"

#include <future>
#include <map>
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
/** The cache keys some thread is decoding right now, process-wide: a second thread asking for
    one of them (the editor opening while the skin is prefetched) waits for that decode instead of
    decoding the same image again. */
class DecodesInFlight
{
public:
    static DecodesInFlight& get()
    {
        static DecodesInFlight instance;
        return instance;
    }

    /** Takes the keys nobody decodes yet into `mine` (under `done`, for `owner`); returns the
        waits for the rest. */
    std::vector<std::shared_future<void>> claim (const std::vector<juce::int64>& keys, std::vector<bool>& mine,
                                                 const std::shared_future<void>& done, std::uint64_t& owner)
    {
        const std::scoped_lock guard (lock);
        owner = ++lastOwner;
        std::vector<std::shared_future<void>> others;
        mine.assign (keys.size(), false);

        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (const auto found = pending.find (keys[i]); found != pending.end())
            {
                // A pool worker must not wait (the other decode may need the workers): it
                // decodes its own copy.
                if (! ImageDecodePool::isWorkerThread())
                    others.push_back (found->second.done);
                else
                    mine[i] = true;
            }
            else
            {
                pending.emplace (keys[i], Claim { owner, done });
                mine[i] = true;
            }
        }
        return others;
    }

    void release (const std::vector<juce::int64>& keys, std::uint64_t owner)
    {
        const std::scoped_lock guard (lock);
        for (const auto key : keys)
            if (const auto found = pending.find (key); found != pending.end() && found->second.owner == owner)
                pending.erase (found);
    }

private:
    struct Claim
    {
        std::uint64_t owner;
        std::shared_future<void> done;
    };

    std::mutex lock;
    std::uint64_t lastOwner = 0;
    std::map<juce::int64, Claim> pending;
};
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

    decodeIntoCache ({ fileName });

    if (auto cached = juce::ImageCache::getFromHashCode (key.hashCode64()); cached.isValid())
        return cached;

    const auto bytes = fetchBytes (fileName);

    if (! bytes.has_value())
        return {};

    return decodeCached (key, bytes->data(), bytes->size());
}

std::vector<juce::Image> PackedAssetImageLoader::loadImageSequenceFromFilenames (const std::vector<juce::String>& fileNames) const
{
    decodeIntoCache (fileNames);
    // Every frame now comes from the cache; the base class keeps its rules for missing frames.
    return ImageLoader::loadImageSequenceFromFilenames (fileNames);
}

void PackedAssetImageLoader::decodeIntoCache (const std::vector<juce::String>& fileNames) const
{
    if (source == nullptr)
        return;

    struct Frame
    {
        juce::String name, key;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::optional<PackedImageDecoding::Shape> shape;
        size_t offset = 0;
    };

    std::vector<Frame> frames;
    for (const auto& name : fileNames)
    {
        const auto key = name + cacheTag;
        if (name.isNotEmpty() && ! juce::ImageCache::getFromHashCode (key.hashCode64()).isValid())
            frames.push_back ({ name, key, {}, {}, 0 });
    }

    if (frames.empty())
        return;

    // Frames another thread is decoding are waited for, not decoded twice.
    std::vector<juce::int64> keys;
    for (const auto& frame : frames)
        keys.push_back (frame.key.hashCode64());

    std::promise<void> finished;
    const auto done = finished.get_future().share();
    std::vector<bool> mine;
    std::uint64_t owner = 0;
    const auto others = DecodesInFlight::get().claim (keys, mine, done, owner);

    const struct Completion
    {
        ~Completion()
        {
            DecodesInFlight::get().release (keys, owner);
            finished.set_value();
            for (const auto& other : others)
                other.wait();
        }

        const std::vector<juce::int64>& keys;
        const std::uint64_t owner;
        std::promise<void>& finished;
        const std::vector<std::shared_future<void>>& others;
    } completion { keys, owner, finished, others };

    for (size_t i = frames.size(); i-- > 0;)
        if (! mine[i])
            frames.erase (frames.begin() + (long) i);

    if (frames.empty())
        return;

    auto* pool = (int) frames.size() > parallelThreshold ? getDecodePool() : nullptr;
    const auto run = [&] (const std::function<void (Frame&)>& step)
    {
        if (pool != nullptr)
            pool->runAndWait ((int) frames.size(), [&] (int i) { step (frames[(size_t) i]); });
        else
            for (auto& frame : frames)
                step (frame);
    };

    run ([this] (Frame& frame)
         {
             frame.bytes = fetchBytes (frame.name);
             if (frame.bytes.has_value())
                 frame.shape = PackedImageDecoding::readShape (frame.bytes->data(), frame.bytes->size());
         });

    size_t total = 0;
    for (auto& frame : frames)
    {
        if (! frame.shape.has_value())
            continue;
        frame.offset = total;
        total += ImageArena::bytesFor (frame.shape->format, frame.shape->width, frame.shape->height);
    }

    const auto arena = total > 0 ? ImageArena::create (total) : nullptr;

    run ([&arena] (Frame& frame)
         {
             if (! frame.bytes.has_value())
                 return;

             if (! frame.shape.has_value() || arena == nullptr)
             {
                 decodeCached (frame.key, frame.bytes->data(), frame.bytes->size()); // a PNG, or damaged
                 return;
             }

             if (auto image = PackedImageDecoding::decodeInto (frame.bytes->data(), frame.bytes->size(), arena, frame.offset); image.isValid())
                 juce::ImageCache::addImageToCache (image, frame.key.hashCode64());
         });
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
