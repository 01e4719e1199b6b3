#pragma once

#include "kx_ui_loader/loader/ComponentMetadata.h"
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

    /** A ComponentType made of the element's name, its film strip and any further constructor
        arguments; null when the film strip does not load. */
    template <typename ComponentType, typename... MoreArguments>
    std::unique_ptr<juce::Component> makeFilmStripComponent (const ComponentMetadata& metadata, MoreArguments&&... more) const
    {
        auto frames = loadFrames (metadata);

        if (frames.empty())
            return nullptr;

        return std::make_unique<ComponentType> (metadata.name, std::move (frames), std::forward<MoreArguments> (more)...);
    }

    ImageLoader& imageLoader;

    JUCE_DECLARE_NON_COPYABLE (ComponentFactory)
};
} // namespace KorvaneDigital::UILoading
