#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace KorvaneDigital::UILoading
{
/** Where a skin reads everything from: its layout text and its images. Every lookup is by file
    name; a missing or undecodable asset gives an invalid image or an empty text, never an error.
    Implementations are safe to call from several threads at once. */
class ImageLoader
{
public:
    virtual ~ImageLoader() = default;

    virtual juce::Image loadImageByFilename (const juce::String& fileName) const = 0;

    /** The images prefix + i + suffix for i = 0 ... count - 1 (plain decimal, no padding), in that
        order. Frames that are missing are left out, so the result can be shorter than count. */
    virtual std::vector<juce::Image> loadImageSequence (const juce::String& prefix, int count, const juce::String& suffix) const;

    /** The asset's bytes as text (UTF-8 unless a byte-order mark says otherwise); empty when missing. */
    virtual juce::String getStringFromAsset (const juce::String& fileName) const = 0;

protected:
    /** Decodes through JUCE's process-wide image cache under `cacheKey`, so a skin built twice
        decodes each image once. The key must identify the bytes, not only the name. */
    static juce::Image decodeCached (const juce::String& cacheKey, const void* data, size_t size);
};
} // namespace KorvaneDigital::UILoading
