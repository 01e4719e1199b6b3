/*
 * A background thread loads the images that skin layouts name before they are needed, and holds
 * references to them so that JUCE's image cache does not drop them as unused. run reads each
 * layout text through the loader, imageNamesOf turns it into one list of names per element, and
 * run joins those lists into batches. The owner's other images follow after the last layout. The
 * destructor sets stopping and joins, so it waits for work already begun.
 */
#include "kx_ui_loader/loader/SkinImagePrefetch.h"

#include "kx_ui_loader/loader/ImageDecodePool.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "bounded_xml/BoundedXml.h"

namespace KorvaneDigital::UILoading
{
SkinImagePrefetch::SkinImagePrefetch (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames,
                                      std::vector<ImageDecode> otherImages)
{
    // The arguments are captured by copy because the thread outlives the constructor call. With a
    // null loader no thread starts, and waitUntilDone returns at once.
    if (loader != nullptr)
        thread = std::thread ([this, loader, layoutNames, otherImages] { run (loader, layoutNames, otherImages); });
}

SkinImagePrefetch::~SkinImagePrefetch()
{
    // Set before the join, so that run leaves at its next check instead of working through all
    // remaining layouts.
    stopping = true;
    waitUntilDone();
}

void SkinImagePrefetch::waitUntilDone()
{
    // False when no thread was started or an earlier call has joined it, so the destructor can
    // follow an explicit wait.
    if (thread.joinable())
        thread.join();
}

void SkinImagePrefetch::hold (std::vector<juce::Image> images)
{
    const std::scoped_lock guard (heldLock);
    for (auto& image : images)
        if (image.isValid())
            held.push_back (std::move (image));
}

std::vector<std::vector<juce::String>> SkinImagePrefetch::imageNamesOf (const juce::String& layoutText)
{
    std::vector<std::vector<juce::String>> lists;
    kx::xml::Verdict verdict;
    const auto root = kx::xml::parse (layoutText, kx::xml::Limits {}, verdict);

    if (root == nullptr)
        return lists;

    // Only the direct children of the root are visited; images named by deeper elements are not
    // collected.
    for (const auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;

        const auto metadata = UILoader::parseElement (*element);
        std::vector<juce::String> names;

        // Prefix "knob_", 3 frames and suffix ".png" give knob_0.png to knob_2.png. These must
        // match the names loadImageSequence builds, or a cache keyed by name would not find the
        // images later.
        if (metadata.fileNamePrefix.isNotEmpty() && metadata.numberOfFrames > 0)
            for (int i = 0; i < metadata.numberOfFrames; ++i)
                names.push_back (metadata.fileNamePrefix + juce::String (i) + metadata.fileNameSuffix);

        for (const auto* single : { &metadata.file, &metadata.hitboxMask })
            if (single->isNotEmpty())
                names.push_back (*single);

        if (! names.empty())
            lists.push_back (std::move (names));
    }

    return lists;
}

void SkinImagePrefetch::run (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, std::vector<ImageDecode> otherImages)
{
    juce::Thread::setCurrentThreadName ("Skin Prefetch");

    for (const auto& layout : layoutNames)
    {
        // A layout's images decode in batches of whole elements on the workers (the skin built
        // from it needs all of them); a batch is short enough for a processor destroyed at once
        // (a host scanning plug-ins) not to wait long.
        const auto elements = imageNamesOf (loader->getStringFromAsset (layout));
        std::vector<juce::String> batch;

        for (size_t i = 0; i < elements.size(); ++i)
        {
            batch.insert (batch.end(), elements[i].begin(), elements[i].end());

            // Collects until the batch is full; the last element flushes whatever is left. If
            // batchSize were 32, elements of 20, 20 and 5 names would load as batches of 40 and 5.
            if ((int) batch.size() < batchSize && i + 1 < elements.size())
                continue;

            if (stopping)
                return;

            hold (loader->loadImageSequenceFromFilenames (batch));
            batch.clear();
        }
    }

    // The owner's other images (shown later than the skins) follow, spread over the workers.
    if (! otherImages.empty() && ! stopping)
    {
        std::vector<juce::Image> images (otherImages.size());
        const auto decode = [&] (int i) { images[(size_t) i] = otherImages[(size_t) i](); };

        // This thread is not a pool worker, so it may wait for the pool. Once begun, the list runs
        // to its end, as stopping is not looked at again.
        if (auto* pool = loader->getDecodePool())
            pool->runAndWait ((int) otherImages.size(), decode);
        else
            for (int i = 0; i < (int) otherImages.size(); ++i)
                decode (i);

        hold (std::move (images));
    }
}
} // namespace KorvaneDigital::UILoading
