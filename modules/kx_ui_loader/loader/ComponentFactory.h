#pragma once

#include "kx_ui_loader/components/PlaceholderComponent.h"
#include "kx_ui_loader/loader/ComponentMetadata.h"
#include "kx_ui_loader/components/HitBoxMaskTester.h"
#include "kx_ui_loader/loader/ImageLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

namespace KorvaneDigital::UILoading
{
/** Builds one kind of skin component from a layout element, reading its images through the skin
    loader's image loader. Returns null when the element cannot be built (its images are missing,
    for instance); the loader then logs and skips it. */
class ComponentFactory
{
public:
    explicit ComponentFactory (ImageLoader& loader) : imageLoader (loader) {}
    virtual ~ComponentFactory() = default;

    virtual std::unique_ptr<juce::Component> createComponent (const ComponentMetadata& metadata) = 0;

protected:
    /** The element's film strip: fileNamePrefix + i + fileNameSuffix for i below numberOfFrames. */
    std::vector<juce::Image> loadFrames (const ComponentMetadata& metadata) const
    {
        return imageLoader.loadImageSequence (metadata.fileNamePrefix, metadata.numberOfFrames, metadata.fileNameSuffix);
    }

    /** The resampling mask of a film strip: fileNamePrefix + "mask" + fileNameSuffix. */
    juce::Image loadStripMask (const ComponentMetadata& metadata) const
    {
        return imageLoader.loadImageByFilename (metadata.fileNamePrefix + "mask" + metadata.fileNameSuffix);
    }

    /** The resampling mask of a single image: knob.png gives knob_mask.png. */
    juce::Image loadFileMask (const ComponentMetadata& metadata) const
    {
        return imageLoader.loadImageByFilename (metadata.file.upToLastOccurrenceOf (".", false, false) + "_mask"
                                                + metadata.file.fromLastOccurrenceOf (".", true, false));
    }

    /** The element's hit mask; invalid (everything takes clicks) without one. */
    juce::Image loadHitMask (const ComponentMetadata& metadata) const
    {
        return metadata.hitboxMask.isNotEmpty() ? imageLoader.loadImageByFilename (metadata.hitboxMask) : juce::Image();
    }

    /** The strip with fileNameSuffix and with fileNameSuffix2x, when the element names a 2x suffix. */
    std::unique_ptr<ScaledImageSet> loadScaledStrips (const ComponentMetadata& metadata) const
    {
        if (metadata.fileNameSuffix2x.isEmpty())
            return nullptr;

        return std::make_unique<ScaledImageSet> (loadFrames (metadata),
                                                 imageLoader.loadImageSequence (metadata.fileNamePrefix, metadata.numberOfFrames,
                                                                                metadata.fileNameSuffix2x));
    }

    /** A ComponentType made of the element's name, its film strip, its strip mask, its hit mask
        and any further constructor arguments; a placeholder when no frame loads. */
    template <typename ComponentType, typename... MoreArguments>
    std::unique_ptr<juce::Component> makeFilmStripComponent (const ComponentMetadata& metadata, MoreArguments&&... more) const
    {
        auto frames = loadFrames (metadata);

        if (frames.empty())
            return std::make_unique<PlaceholderComponent> (metadata.name);

        auto component = std::make_unique<ComponentType> (metadata.name, std::move (frames), loadStripMask (metadata),
                                                          loadHitMask (metadata), std::forward<MoreArguments> (more)...);
        return component;
    }

    ImageLoader& imageLoader;

    JUCE_DECLARE_NON_COPYABLE (ComponentFactory)
};
} // namespace KorvaneDigital::UILoading
