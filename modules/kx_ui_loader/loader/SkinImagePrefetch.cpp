#include "kx_ui_loader/loader/SkinImagePrefetch.h"

#include "kx_ui_loader/loader/UILoader.h"

namespace KorvaneDigital::UILoading
{
SkinImagePrefetch::SkinImagePrefetch (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, MoreImages moreImages)
{
    if (loader != nullptr)
        thread = std::thread ([this, loader, layoutNames, moreImages] { run (loader, layoutNames, moreImages); });
}

SkinImagePrefetch::~SkinImagePrefetch()
{
    stopping = true;
    waitUntilDone();
}

void SkinImagePrefetch::waitUntilDone()
{
    if (thread.joinable())
        thread.join();
}

std::vector<std::vector<juce::String>> SkinImagePrefetch::imageNamesOf (const juce::String& layoutText)
{
    std::vector<std::vector<juce::String>> lists;
    const auto root = juce::XmlDocument::parse (layoutText);

    if (root == nullptr)
        return lists;

    for (const auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;

        const auto metadata = UILoader::parseElement (*element);
        std::vector<juce::String> names;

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

void SkinImagePrefetch::run (std::shared_ptr<const ImageLoader> loader, juce::StringArray layoutNames, MoreImages moreImages)
{
    juce::Thread::setCurrentThreadName ("Skin Prefetch");

    for (const auto& layout : layoutNames)
    {
        for (const auto& names : imageNamesOf (loader->getStringFromAsset (layout)))
        {
            if (stopping)
                return;

            auto images = names.size() > 1 ? loader->loadImageSequenceFromFilenames (names)
                                           : std::vector<juce::Image> { loader->loadImageByFilename (names.front()) };

            const std::scoped_lock guard (heldLock);
            for (auto& image : images)
                if (image.isValid())
                    held.push_back (std::move (image));
        }
    }

    if (moreImages != nullptr && ! stopping)
    {
        auto images = moreImages();
        const std::scoped_lock guard (heldLock);
        held.insert (held.end(), images.begin(), images.end());
    }
}
} // namespace KorvaneDigital::UILoading
