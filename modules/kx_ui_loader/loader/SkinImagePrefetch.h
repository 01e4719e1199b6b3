#pragma once

#include "kx_ui_loader/loader/ImageLoader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace KorvaneDigital::UILoading
{
/**
    Decodes the images of skin layouts ahead of the skins being built, on a thread of its own
    (with the loader's worker pool for film strips), into the process-wide image cache; it holds
    them until it is destroyed, so that building the skins finds them there. A skin built while
    the prefetch still runs waits only for the images not decoded yet (the loader does not decode
    an image twice at once). Destroying the prefetch stops it between images and waits for it.
*/
class SkinImagePrefetch
{
public:
    /** Other images its owner wants decoded on the same thread, after the skins'. */
    using MoreImages = std::function<std::vector<juce::Image>()>;

    /** Starts at once; the loader is shared with the prefetch's thread. */
    SkinImagePrefetch (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, MoreImages moreImages = {});
    ~SkinImagePrefetch();

    /** Blocks until every image has been decoded. */
    void waitUntilDone();

    /** The images a layout names, one list per element: its film strip, or its image, double-
        resolution image and hit mask. */
    static std::vector<std::vector<juce::String>> imageNamesOf (const juce::String& layoutText);

private:
    void run (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, MoreImages moreImages);

    std::atomic<bool> stopping { false };
    std::mutex heldLock;
    std::vector<juce::Image> held;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (SkinImagePrefetch)
};
} // namespace KorvaneDigital::UILoading
