#include <gtest/gtest.h>

#include "kx_ui_loader/loader/BinaryAssetImageLoader.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "kx_ui_loader/loader/SkinImagePrefetch.h"
#include "nimbleworks/packedassets/DefaultSource.h"
#include "nimbleworks/packedassets/PackedAssetWriter.h"
#include "packed_assets/PackedAssetTestSupport.h"
#include "ui_loader/SkinTestSupport.h"

#include "BinaryData.h"

#include <atomic>
#include <thread>

using namespace KorvaneDigital::UILoading;
using packed_assets_test::Bytes;
using packed_assets_test::bytesOf;
using packed_assets_test::testKey;

namespace
{
Bytes bytesOfImage (const juce::Image& image)
{
    const auto png = SkinTest::pngOf (image);
    const auto* data = static_cast<const std::uint8_t*> (png.getData());
    return { data, data + png.getSize() };
}

/** An archive in memory and a loader over it; the archive outlives the source that views it. */
struct PackedFixture
{
    explicit PackedFixture (std::vector<nw::packedassets::InputEntry> entries)
        : archive (nw::packedassets::pack (entries, testKey())),
          loader (nw::packedassets::createSourceFromSpan (archive, testKey()))
    {
    }

    Bytes archive;
    PackedAssetImageLoader loader;
};
} // namespace

TEST (PackedAssetImageLoader, ServesLayoutTextAndImagesByTheirArchiveNames)
{
    PackedFixture fixture ({ { "metadata.xml", bytesOf ("<SKIN width=\"9\"/>") },
                             { "knob_0.png", bytesOfImage (SkinTest::solidImage (juce::Colours::red, 12, 7)) },
                             { "not_an_image.png", bytesOf ("plain text") } });

    EXPECT_EQ (fixture.loader.getStringFromAsset ("metadata.xml"), "<SKIN width=\"9\"/>");
    EXPECT_EQ (fixture.loader.getStringFromAsset ("missing.xml"), "");

    const auto image = fixture.loader.loadImageByFilename ("knob_0.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 12);
    EXPECT_EQ (image.getHeight(), 7);
    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colours::red);

    EXPECT_FALSE (fixture.loader.loadImageByFilename ("not_an_image.png").isValid());
    EXPECT_FALSE (fixture.loader.loadImageByFilename ("missing.png").isValid());
    EXPECT_FALSE (fixture.loader.loadImageByFilename ("").isValid());
}

TEST (PackedAssetImageLoader, WithoutAnArchiveEveryLookupFailsQuietly)
{
    for (auto source : { std::shared_ptr<const nw::packedassets::PackedAssetSource>(),
                         nw::packedassets::createSourceFromSpan ({}, testKey()) })
    {
        PackedAssetImageLoader loader (source);
        EXPECT_FALSE (loader.loadImageByFilename ("knob_0.png").isValid());
        EXPECT_TRUE (loader.loadImageSequence ("knob_", 3, ".png").empty());
        EXPECT_EQ (loader.getStringFromAsset ("metadata.xml"), "");
    }
}

// Images are cached process-wide; two archives that use the same file name must not be served
// each other's image.
TEST (PackedAssetImageLoader, TwoArchivesWithTheSameFileNameServeTheirOwnImages)
{
    PackedFixture red ({ { "lamp_0.png", bytesOfImage (SkinTest::solidImage (juce::Colours::red)) } });
    PackedFixture blue ({ { "lamp_0.png", bytesOfImage (SkinTest::solidImage (juce::Colours::blue)) } });

    EXPECT_EQ (red.loader.loadImageByFilename ("lamp_0.png").getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (blue.loader.loadImageByFilename ("lamp_0.png").getPixelAt (1, 1), juce::Colours::blue);
    EXPECT_EQ (red.loader.loadImageByFilename ("lamp_0.png").getPixelAt (1, 1), juce::Colours::red);
}

// A missing middle frame keeps its place (so later frames still show their own values) and is
// logged; a strip of which nothing loads is empty.
TEST (ImageLoader, SequenceKeepsFrameNumbersAlignedAndLogsTheGap)
{
    PackedFixture fixture ({ { "sw_0.png", bytesOfImage (SkinTest::solidImage (juce::Colours::red)) },
                             { "sw_2.png", bytesOfImage (SkinTest::solidImage (juce::Colours::blue)) },
                             { "sw_10.png", bytesOfImage (SkinTest::solidImage (juce::Colours::green)) } });
    SkinTest::LogCapture log;

    const auto three = fixture.loader.loadImageSequence ("sw_", 3, ".png");
    ASSERT_EQ (three.size(), 3u);
    EXPECT_EQ (three[0].getPixelAt (1, 1), juce::Colours::red);
    EXPECT_FALSE (three[1].isValid());
    EXPECT_EQ (three[2].getPixelAt (1, 1), juce::Colours::blue);
    ASSERT_EQ (log.messages.size(), 1);
    EXPECT_TRUE (log.messages[0].startsWith ("Could not load sw_1.png")) << log.messages[0];

    const auto eleven = fixture.loader.loadImageSequence ("sw_", 11, ".png"); // indices are not padded
    EXPECT_EQ (eleven.size(), 11u);
    EXPECT_EQ (ImageLoader::countValid (eleven), 3);
    EXPECT_EQ (eleven[10].getPixelAt (1, 1), juce::Colours::green);

    const auto named = fixture.loader.loadImageSequence ("sw_", juce::Array<int> { 10, 0 }, ".png");
    ASSERT_EQ (named.size(), 2u);
    EXPECT_EQ (named[0].getPixelAt (1, 1), juce::Colours::green);
    const auto parts = fixture.loader.loadImageSequence ("sw_", juce::Array<juce::String> { "2", "0" }, ".png");
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (parts[0].getPixelAt (1, 1), juce::Colours::blue);

    EXPECT_TRUE (fixture.loader.loadImageSequence ("none_", 3, ".png").empty());
    EXPECT_TRUE (fixture.loader.loadImageSequence ("sw_", 0, ".png").empty());
    EXPECT_TRUE (fixture.loader.loadImageSequence ("sw_", -4, ".png").empty());
}

TEST (BinaryAssetImageLoader, ServesTheCompiledInImagesByFileName)
{
    BinaryAssetImageLoader loader (BinaryData::namedResourceList, BinaryData::namedResourceListSize, BinaryData::getNamedResource,
                                   BinaryData::getNamedResourceOriginalFilename);

    const auto image = loader.loadImageByFilename ("Switch1_Up.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 166);
    EXPECT_EQ (image.getHeight(), 234);

    // "Mute button_198x77px.png": the table's name has the blank turned into "_".
    EXPECT_TRUE (loader.loadImageByFilename ("Mute button_198x77px.png").isValid());
    EXPECT_FALSE (loader.loadImageByFilename ("no_such_image.png").isValid());
    EXPECT_FALSE (loader.loadImageByFilename ("").isValid());
    EXPECT_EQ (loader.getStringFromAsset ("metadata.xml"), ""); // the table holds no skin layout
}

//==============================================================================
// Prefetching a skin's images ahead of building it.

TEST (SkinImagePrefetch, NamesEveryImageALayoutElementUses)
{
    const auto lists = SkinImagePrefetch::imageNamesOf (
        "<SKIN width=\"10\" height=\"10\">"
        "<KNOB name=\"K\" fileNamePrefix=\"k_\" numberOfFrames=\"3\" fileNameSuffix=\".png\" hitboxMask=\"k_hit.png\"/>"
        "<IMAGE name=\"B\" file=\"b.png\"/>"
        "<DROPDOWN name=\"D\"/>"
        "</SKIN>");

    ASSERT_EQ (lists.size(), 2u);
    EXPECT_EQ (lists[0], (std::vector<juce::String> { "k_0.png", "k_1.png", "k_2.png", "k_hit.png" }));
    EXPECT_EQ (lists[1], (std::vector<juce::String> { "b.png" }));
    EXPECT_TRUE (SkinImagePrefetch::imageNamesOf ("not a layout").empty());
}

// The product's archive: once the prefetch is done, loading the skin's images through another
// loader of the same archive gives the very images the prefetch decoded (nothing is decoded again).
TEST (SkinImagePrefetch, ASkinLoadedAfterwardsGetsThePrefetchedImages)
{
    const auto source = nw::packedassets::createDefaultSource();
    ASSERT_TRUE (source != nullptr && source->isValid()) << "assets.pak beside the test executable";

    SkinImagePrefetch prefetch (std::make_shared<PackedAssetImageLoader> (source), { "metadata.xml" });
    prefetch.waitUntilDone();

    PackedAssetImageLoader loader (source);
    const auto lists = SkinImagePrefetch::imageNamesOf (loader.getStringFromAsset ("metadata.xml"));
    ASSERT_FALSE (lists.empty());

    // Something else may have decoded them first in this process; what matters is that a second
    // look-up through a fresh loader is served the same pixels without decoding.
    for (const auto& names : lists)
    {
        const auto first = loader.loadImageSequenceFromFilenames (names);
        const auto again = PackedAssetImageLoader (source).loadImageSequenceFromFilenames (names);
        ASSERT_EQ (first.size(), names.size()) << names.front();
        for (size_t i = 0; i < names.size(); ++i)
        {
            EXPECT_TRUE (first[i].isValid()) << names[i];
            EXPECT_EQ (first[i].getPixelData(), again[i].getPixelData()) << names[i];
        }
    }
}

// The owner's other images are decoded too (on the workers, each once) before the prefetch
// reports it is done, with or without skin layouts.
TEST (SkinImagePrefetch, DecodesTheOwnersOtherImages)
{
    const auto source = nw::packedassets::createDefaultSource();
    ASSERT_TRUE (source != nullptr && source->isValid()) << "assets.pak beside the test executable";

    for (const auto& layouts : { juce::StringArray(), juce::StringArray { "metadata.xml" } })
    {
        std::atomic<int> decodes { 0 };
        std::vector<SkinImagePrefetch::ImageDecode> others (24, [&decodes]
                                                            {
                                                                ++decodes;
                                                                return SkinTest::solidImage (juce::Colours::red);
                                                            });
        SkinImagePrefetch prefetch (std::make_shared<PackedAssetImageLoader> (source), layouts, others);
        prefetch.waitUntilDone();
        EXPECT_EQ (decodes.load(), 24) << layouts.size();
    }
}

// Two threads asking for the same strip at once (the editor opening while the prefetch runs)
// both get every frame, and the same decoded images.
TEST (PackedAssetImageLoader, ConcurrentLoadsOfOneStripAgree)
{
    std::vector<nw::packedassets::InputEntry> entries;
    std::vector<juce::String> names;
    for (int i = 0; i < 24; ++i)
    {
        names.push_back ("strip_" + juce::String (i) + ".png");
        entries.push_back ({ names.back().toStdString(), bytesOfImage (SkinTest::solidImage (juce::Colour ((juce::uint32) (0xff000000u + (juce::uint32) i)), 64, 64)) });
    }

    PackedFixture fixture (entries);
    std::vector<juce::Image> a, b;
    std::thread other ([&] { b = fixture.loader.loadImageSequenceFromFilenames (names); });
    a = fixture.loader.loadImageSequenceFromFilenames (names);
    other.join();

    ASSERT_EQ (a.size(), names.size());
    ASSERT_EQ (b.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_TRUE (a[i].isValid()) << i;
        EXPECT_EQ (a[i].getPixelData(), b[i].getPixelData()) << i;
    }
}
