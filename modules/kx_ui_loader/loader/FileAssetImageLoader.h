#pragma once

#include "kx_ui_loader/loader/ImageLoader.h"

namespace KorvaneDigital::UILoading
{
/** A skin's assets from a folder: each file name is a file directly in it. Sequences are decoded
    one after another. */
class FileAssetImageLoader : public ImageLoader
{
public:
    explicit FileAssetImageLoader (const juce::File& folder);

    juce::Image loadImageByFilename (const juce::String& fileName) const override;
    juce::String getStringFromAsset (const juce::String& fileName) const override;

    const juce::File& getFolder() const noexcept { return folder; }

private:
    /** The folder's own file of this name; none for a name that would leave the folder. */
    juce::File fileFor (const juce::String& fileName) const;

    const juce::File folder;
};
} // namespace KorvaneDigital::UILoading
