#pragma once

#include "kx_ui_loader/loader/ImageLoader.h"
#include "nimbleworks/packedassets/PackedAssetSource.h"

#include <memory>
#include <optional>
#include <vector>

namespace KorvaneDigital::UILoading
{
/** A skin's assets from the packed asset archive, looked up by their names in the archive. The
    loader shares the source; with a null or invalid source every lookup fails quietly. */
class PackedAssetImageLoader : public ImageLoader
{
public:
    explicit PackedAssetImageLoader (std::shared_ptr<const nw::packedassets::PackedAssetSource> source);

    juce::Image loadImageByFilename (const juce::String& fileName) const override;
    /** The frames stored decoded are made in one shared ImageArena (see there why). */
    std::vector<juce::Image> loadImageSequenceFromFilenames (const std::vector<juce::String>& fileNames) const override;
    juce::String getStringFromAsset (const juce::String& fileName) const override;

    const std::shared_ptr<const nw::packedassets::PackedAssetSource>& getSource() const noexcept { return source; }

protected:
    ImageDecodePool* getDecodePool() const override;

private:
    std::optional<std::vector<std::uint8_t>> fetchBytes (const juce::String& fileName) const;
    /** Decodes the frames not yet in the image cache into it, the decoded-form ones into one arena. */
    void decodeIntoCache (const std::vector<juce::String>& fileNames) const;

    std::shared_ptr<const nw::packedassets::PackedAssetSource> source;
    // Tells archives apart in the shared image cache.
    const juce::String cacheTag;
};
} // namespace KorvaneDigital::UILoading
