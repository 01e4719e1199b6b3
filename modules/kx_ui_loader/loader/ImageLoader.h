#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace KorvaneDigital::UILoading
{
class ImageDecodePool;

/** Where a skin reads everything from: its layout text and its images. Every lookup is by file
    name; a missing or undecodable asset gives an invalid image or an empty text, never an error.
    Implementations are safe to call from several threads at once. */
class ImageLoader
{
public:
    virtual ~ImageLoader() = default;

    virtual juce::Image loadImageByFilename (const juce::String& fileName) const = 0;

    /** The images prefix + i + suffix for i = 0 ... count - 1 (plain decimal, no padding). */
    std::vector<juce::Image> loadImageSequence (const juce::String& prefix, int count, const juce::String& suffix) const;
    /** The images prefix + index + suffix for each of the indices, in their order. */
    std::vector<juce::Image> loadImageSequence (const juce::String& prefix, const juce::Array<int>& indices, const juce::String& suffix) const;
    /** The images prefix + part + suffix for each of the parts, in their order. */
    std::vector<juce::Image> loadImageSequence (const juce::String& prefix, const juce::Array<juce::String>& parts,
                                                const juce::String& suffix) const;

    /** The images of these names. A frame that is missing or does not decode keeps its place as
        an invalid image (so every later frame still shows its own value) and is logged; when no
        frame loads at all the result is empty. Lists of more than parallelThreshold names are
        decoded on the loader's worker pool when it has one. */
    virtual std::vector<juce::Image> loadImageSequenceFromFilenames (const std::vector<juce::String>& fileNames) const;

    /** The asset's bytes as text (UTF-8 unless a byte-order mark says otherwise); empty when missing. */
    virtual juce::String getStringFromAsset (const juce::String& fileName) const = 0;

    static constexpr int parallelThreshold = 10;

    /** The number of valid images in a sequence. */
    static int countValid (const std::vector<juce::Image>& images);

    /** The pool that decodes long sequences (also lent to the skin prefetch); null to decode them
        one after another. */
    virtual ImageDecodePool* getDecodePool() const { return nullptr; }

protected:
    /** Decodes through JUCE's process-wide image cache under `cacheKey`, so a skin built twice
        decodes each image once. The key must identify the bytes, not only the name. The bytes
        are an image file or the archive's decoded-image form (PackedImageDecoding). */
    static juce::Image decodeCached (const juce::String& cacheKey, const void* data, size_t size);
};
} // namespace KorvaneDigital::UILoading
