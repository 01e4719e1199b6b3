/*
 * Checks the loader that serves compiled-in assets by their original file names. A file name is
 * first turned into a resource name, which is then looked up through the table functions handed to
 * the constructor; iteration goes the other way, from the table's names back to file names. The
 * fake table supplies the odd cases, such as an empty resource and one without a file name.
 */
#include <gtest/gtest.h>

#include "accessibility/FakeResourceTable.h"
#include "kx_binary_asset_utilities/BinaryAssetLoader.h"

using KorvaneDigital::BinaryAssetUtilities::BinaryAssetLoader;

namespace
{
BinaryAssetLoader makeLoader()
{
    return { fake_resources::namedResourceList(), fake_resources::count, &fake_resources::getNamedResource,
             &fake_resources::getNamedResourceOriginalFilename };
}
} // namespace

TEST (BinaryAssetLoader, ResourceNamesFollowTheTablesRules)
{
    // Spaces and dots become underscores while hyphens vanish, so "a b.c-d" gives "a_b_cd".
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "a b.c-d", "a_b_cd" },
        { "metadata-fx.xml", "metadatafx_xml" },
        { "Knob 01 big.png", "Knob_01_big_png" },
        { "plain", "plain" },
        { "", "" },
    };

    for (const auto& [fileName, expected] : cases)
        EXPECT_EQ (BinaryAssetLoader::getResourceName (fileName), expected) << fileName;
}

TEST (BinaryAssetLoader, ReadsResourcesByFileName)
{
    const auto loader = makeLoader();

    EXPECT_EQ (loader.getStringFromAsset ("metadata.xml"), "<SKIN/>");
    EXPECT_EQ (loader.getStringFromAsset ("utf16.txt"), "hi"); // a byte-order mark is honoured
    EXPECT_EQ (loader.getStringFromAsset ("empty.txt"), juce::String());
    EXPECT_EQ (loader.getStringFromAsset ("missing.xml"), juce::String());

    // Starting at -1 shows that the size is written in both cases: 2 for the hit, then 0 for the
    // miss.
    int size = -1;
    EXPECT_NE (loader.getBinaryDataForFile ("knob-01.png", size), nullptr);
    EXPECT_EQ (size, 2);
    EXPECT_EQ (loader.getBinaryDataForFile ("missing.png", size), nullptr);
    EXPECT_EQ (size, 0);

    // This lookup takes the resource name, not the file name. A resource without a file name and a
    // null argument both give an empty string.
    EXPECT_EQ (loader.getResourceFilename ("knob02_png"), "knob-02.png");
    EXPECT_EQ (loader.getResourceFilename ("no_original"), juce::String());
    EXPECT_EQ (loader.getResourceFilename (nullptr), juce::String());
}

TEST (BinaryAssetLoader, IteratesNonEmptyResourcesWithAFileNameByPrefix)
{
    const auto loader = makeLoader();
    const auto visit = [&loader] (const juce::String& prefix) {
        juce::StringArray seen;
        loader.iterateResources (prefix, [&] (const char* name, const char* data, int size, const juce::String& original) {
            int expectedSize = 0;
            // The pointer itself is compared, so iteration must hand out the table's own bytes,
            // just as a direct lookup does.
            EXPECT_EQ (data, loader.getBinaryDataForFile (original, expectedSize)) << original;
            EXPECT_EQ (size, expectedSize);
            seen.add (juce::String (name) + "=" + original);
        });
        return seen.joinIntoString (" ");
    };

    // The prefix is matched against the file name; the resource names, such as knob01_png, have no
    // hyphen to match.
    EXPECT_EQ (visit ("knob-"), "knob01_png=knob-01.png knob02_png=knob-02.png");
    EXPECT_EQ (visit ("Knob-"), ""); // case-sensitive
    // An empty prefix matches everything in table order, yet empty_txt is left out for its zero
    // size and no_original for its missing file name.
    EXPECT_EQ (visit (""), "metadata_xml=metadata.xml accessibility_properties_xml=accessibility_properties.xml "
                           "knob01_png=knob-01.png knob02_png=knob-02.png utf16_txt=utf16.txt broken_xml=broken.xml "
                           "entry_root_xml=entry_root.xml");
}

TEST (BinaryAssetLoader, AnEmptyOrMissingTableServesNothing)
{
    // The count of 5 contradicts the null list, so the loader must check its pointers before it
    // trusts the count.
    const BinaryAssetLoader loader (nullptr, 5, nullptr, nullptr);
    int size = -1;
    EXPECT_EQ (loader.getBinaryDataForFile ("metadata.xml", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (loader.getStringFromAsset ("metadata.xml"), juce::String());

    int visits = 0;
    loader.iterateResources ({}, [&] (const char*, const char*, int, const juce::String&) { ++visits; });
    EXPECT_EQ (visits, 0);
}
