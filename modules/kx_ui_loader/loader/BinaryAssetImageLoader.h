#pragma once

#include "kx_binary_asset_utilities/BinaryAssetLoader.h"
#include "kx_ui_loader/loader/ImageLoader.h"

namespace KorvaneDigital::UILoading
{
/** A skin's assets from a compiled-in resource table (the one juce_add_binary_data generates),
    looked up by their original file names. */
class BinaryAssetImageLoader : public BinaryAssetUtilities::BinaryAssetLoader,
                               public ImageLoader
{
public:
    BinaryAssetImageLoader (const char* const* namedResourceList, int count, DataLookup getNamedResource,
                            FileNameLookup getNamedResourceOriginalFilename);

    juce::Image loadImageByFilename (const juce::String& fileName) const override;
    juce::String getStringFromAsset (const juce::String& fileName) const override;

protected:
    ImageDecodePool* getDecodePool() const override;

private:
    // The table's address tells two tables apart in the shared image cache: tables are static.
    const juce::String cacheTag;
};
} // namespace KorvaneDigital::UILoading
