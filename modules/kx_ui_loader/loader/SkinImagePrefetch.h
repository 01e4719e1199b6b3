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
    Decodes, ahead of an editor being built, the images it will ask for into the process-wide image
    cache: each skin layout's images in batches on the loader's worker pool, then the owner's
    other images (each a task of that pool). It holds them until it is destroyed, so that the
    editor finds them there. An editor built while the prefetch still runs waits only for the
    images not decoded yet (an image is not decoded twice at once). Destroying the prefetch stops
    it between batches and waits for it.
*/
class SkinImagePrefetch
{
public:
    /** One image its owner wants decoded besides the skins' (called on a worker thread). */
    using ImageDecode = std::function<juce::Image()>;

    /** Starts at once; the loader is shared with the prefetch's thread. */
    SkinImagePrefetch (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, std::vector<ImageDecode> otherImages = {});
    ~SkinImagePrefetch();

    /** Blocks until every image has been decoded. */
    void waitUntilDone();

    /** The images a layout names, one list per element: its film strip, or its image, double-
        resolution image and hit mask. */
    static std::vector<std::vector<juce::String>> imageNamesOf (const juce::String& layoutText);

    /** The least number of images decoded together (whole elements are never split). */
    static constexpr int batchSize = 32;

private:
    void run (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, std::vector<ImageDecode> otherImages);
    void hold (std::vector<juce::Image> images);

    std::atomic<bool> stopping { false };
    std::mutex heldLock;
    std::vector<juce::Image> held;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (SkinImagePrefetch)
};
} // namespace KorvaneDigital::UILoading
