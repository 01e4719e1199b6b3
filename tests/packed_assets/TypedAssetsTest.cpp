/*
 * Checks the step from packed bytes to JUCE objects. Real PNG, WAV, SVG and text payloads are
 * encoded in memory, packed, opened through a source and read back through the typed getters. A
 * second test feeds absent, random and empty payloads and expects empty results instead of errors.
 */
#include <gtest/gtest.h>

#include "nimbleworks/packedassets/TypedAssets.h"
#include "common/TestWavImages.h"
#include "packed_assets/PackedAssetTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace packed_assets_test;
using nw::packedassets::PackedAssetSource;
using nw::packedassets::TypedAssets;

namespace
{
Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

Bytes pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return toBytes (out.getMemoryBlock());
}

Bytes wavOf (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Written with 24 bits per sample, which sets the rounding error that the audio comparison has
    // to allow for.
    return toBytes (test_support::makeWavImage (buffer, sampleRate, 24));
}
} // namespace

TEST (TypedAssets, ConvertsPayloadsToJuceTypes)
{
    juce::Image image (juce::Image::ARGB, 4, 3, true);
    image.setPixelAt (1, 2, juce::Colours::red);

    // The right channel runs one sample ahead of the left, so swapped or duplicated channels would
    // fail the comparison.
    juce::AudioBuffer<float> click (2, 100);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            click.setSample (ch, i, 0.5f * std::sin (0.1f * (float) (i + ch)));

    // The ü takes two bytes in UTF-8, so a getter that counted characters or decoded byte by byte
    // would give a different text or size.
    const auto text = juce::String (juce::CharPointer_UTF8 ("<SKIN name=\"Gr\xc3\xbcn\"/>"));
    const auto archive = nw::packedassets::pack (
        {
            { "metadata.xml", bytesOf (text.toStdString()) },
            { "lamp.png", pngOf (image) },
            { "click.wav", wavOf (click, 48000.0) },
            { "icon.svg", bytesOf ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>") },
        },
        testKey());
    const PackedAssetSource source (archive, testKey(), true);
    const TypedAssets assets (source);

    EXPECT_EQ (assets.getString ("metadata.xml"), text);
    EXPECT_EQ (assets.getBlock ("metadata.xml").getSize(), text.getNumBytesAsUTF8());

    const auto decoded = assets.getImage ("lamp.png");
    // Ends the test before the pixel checks if decoding failed. PNG is lossless, so the colour can
    // be compared exactly.
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 4);
    EXPECT_EQ (decoded.getPixelAt (1, 2), juce::Colours::red);

    const auto audio = assets.getAudio ("click.wav");
    EXPECT_EQ (audio.sampleRate, 48000.0);
    ASSERT_EQ (audio.buffer.getNumChannels(), 2);
    ASSERT_EQ (audio.buffer.getNumSamples(), 100);
    // A 24-bit step is 2^-23, about 1.2e-7, so the tolerance of 1e-6 leaves room for rounding but
    // would not hide a 16-bit conversion.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            EXPECT_NEAR (audio.buffer.getSample (ch, i), click.getSample (ch, i), 1.0e-6);

    EXPECT_NE (assets.getDrawable ("icon.svg"), nullptr);
}

// The three names cover different failures: no entry at all, an entry that no decoder recognises,
// and an entry without bytes. Callers tell them from a success by an invalid image, a null
// drawable, or audio with no channels and a rate of 0.
TEST (TypedAssets, AbsentOrUndecodableAssetsGiveEmptyValues)
{
    const auto archive = nw::packedassets::pack ({ { "noise.bin", randomBytes (300, 9) }, { "empty", {} } }, testKey());
    const PackedAssetSource source (archive, testKey(), false);
    const TypedAssets assets (source);

    for (const char* name : { "missing", "noise.bin", "empty" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (assets.getImage (name).isValid());
        EXPECT_EQ (assets.getDrawable (name), nullptr);
        const auto audio = assets.getAudio (name);
        EXPECT_EQ (audio.buffer.getNumChannels(), 0);
        EXPECT_EQ (audio.buffer.getNumSamples(), 0);
        EXPECT_EQ (audio.sampleRate, 0.0);
    }

    EXPECT_TRUE (assets.getBlock ("missing").isEmpty());
    EXPECT_TRUE (assets.getString ("missing").isEmpty());
    EXPECT_EQ (assets.getTypeface ("missing"), nullptr);
}
