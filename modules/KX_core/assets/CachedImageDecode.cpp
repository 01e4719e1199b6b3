/*
 * Lets threads that want the same image share one decode, through a mutex-guarded map of futures.
 */
#include "KX_core/assets/CachedImageDecode.h"

#include <future>
#include <map>
#include <mutex>

namespace
{
std::mutex inFlightLock;
std::map<juce::int64, std::shared_future<juce::Image>> inFlight;
} // namespace

juce::Image getCachedOrDecode (juce::int64 key, const std::function<juce::Image()>& decode)
{
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    std::promise<juce::Image> decoded;
    {
        std::unique_lock guard (inFlightLock);

        if (const auto found = inFlight.find (key); found != inFlight.end())
        {
            // Copied under the lock, since the decoding thread may erase the entry meanwhile.
            const auto other = found->second;
            guard.unlock();
            return other.get();
        }

        // Decoded (and cached) by another thread since the look-up above.
        if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
            return cached;

        inFlight.emplace (key, decoded.get_future().share());
    }

    juce::Image image;
    try
    {
        image = decode();
    }
    catch (...) // a waiting thread must not wait forever
    {
    }

    // Cached before the entry is erased, so a thread arriving in between does not decode again.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);

    {
        const std::scoped_lock guard (inFlightLock);
        inFlight.erase (key);
    }
    // Reached even when decode throws; waiters then receive an invalid image.
    decoded.set_value (image);
    return image;
}
