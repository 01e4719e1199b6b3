/*
 * Tests the table of embedded resources from both ends: its entries must match the manifest on
 * disk in content and order, and looking one up by name must give its bytes, size and file name.
 * Expected values come from the manifest's text, from identifiers rebuilt out of file names, and
 * from the named constants. Membership is judged by comparing whole names, because the lookup
 * itself goes by hash and can accept a foreign name. The tests share no changing state, so their
 * order does not matter.
 */
#include "BinaryData.h"
#include "KX_core/assets/RawData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A developer build configured to go without missing models (TONEWICK_ALLOW_MISSING_ASSETS)
// may lack them; a release build holds every resource.
constexpr bool allowMissingAssets = TONEWICK_ALLOW_MISSING_ASSETS;

struct ManifestEntry
{
    std::string identifier;
    std::string fileName;
};

// The committed manifest, read the way the build reads it (tests run from the source root).
std::vector<ManifestEntry> readManifest()
{
    // A manifest that cannot be read loads as an empty string and gives no entries; the count
    // checked in the first test then fails, so the comparison cannot pass on nothing.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("product/BinaryData/resources.manifest");
    std::vector<ManifestEntry> entries;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (auto line : lines)
    {
        line = line.trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        // Only the first space separates the two fields, so a quoted file name keeps its own:
        // Mute_button_198x77px_png "Mute button_198x77px.png" splits after the first png.
        const auto identifier = line.upToFirstOccurrenceOf (" ", false, false);
        const auto fileName = line.fromFirstOccurrenceOf (" ", false, false).trim().unquoted();
        entries.push_back ({ identifier.toStdString(), fileName.toStdString() });
    }

    return entries;
}

// Spaces and dots become underscores, and other punctuation is dropped rather than replaced: "a-b
// c.png" gives "ab_c_png".
std::string identifierForFileName (const std::string& fileName)
{
    std::string identifier;

    for (const char c : fileName)
    {
        if (c == ' ' || c == '.')
            identifier += '_';
        else if (std::isalnum ((unsigned char) c) || c == '_')
            identifier += c;
    }

    return identifier;
}

// Compares the full text of each name instead of calling getNamedResource, where a hash collision
// would count as a match.
bool isInTable (const std::string& identifier)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (identifier == BinaryData::namedResourceList[i])
            return true;

    return false;
}
} // namespace

TEST (BinaryDataTable, FollowsTheManifestInOrderAndHoldsEveryAsset)
{
    const auto manifest = readManifest();
    // Adding or removing a manifest entry means changing this number too.
    ASSERT_EQ (manifest.size(), 176u);

    std::vector<std::string> expectedOrder;

    for (const auto& entry : manifest)
    {
        // The length test comes first: for a shorter name size() - 5 would wrap round and substr
        // would throw.
        const bool isModel = entry.fileName.size() > 5 && entry.fileName.substr (entry.fileName.size() - 5) == ".json";

        if (isInTable (entry.identifier))
            expectedOrder.push_back (entry.identifier);
        else
            EXPECT_TRUE (allowMissingAssets && isModel) << entry.fileName << " is missing from assets/";
    }

    // Must stop the test on a mismatch, since the loop below indexes expectedOrder by table
    // position. It also catches table entries that the manifest does not list.
    ASSERT_EQ ((int) expectedOrder.size(), BinaryData::namedResourceListSize);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ (expectedOrder[(size_t) i], BinaryData::namedResourceList[i]) << "position " << i;
}

TEST (BinaryDataTable, EveryIdentifierIsItsFileNameMadeSafe)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ (identifierForFileName (BinaryData::originalFilenames[i]), BinaryData::namedResourceList[i]);

    // The identifier alone cannot tell a space from an underscore, so this name has to come from
    // the stored list.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Mute_button_198x77px_png"), "Mute button_198x77px.png");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Settings_Logo_png"), "Settings_Logo.png");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Gemel_IR_v4_EQv3_BigCab_wav"), "Gemel_IR_v4_EQv3_BigCab.wav");
}

TEST (BinaryDataTable, EveryResourceIsFoundByItsIdentifierWithItsOwnBytes)
{
    std::vector<const char*> seen;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // Starts at -1 so that a lookup that leaves size unwritten fails the check below.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr) << BinaryData::namedResourceList[i];
        EXPECT_GT (size, 0);

        // Compares addresses, not contents.
        for (const auto* other : seen)
            EXPECT_NE (other, data) << BinaryData::namedResourceList[i] << " shares its bytes";

        seen.push_back (data);
    }
}

TEST (BinaryDataTable, NamedConstantsAndSizesAgreeWithTheLookup)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
    };

    const Case cases[] = {
        { "Settings_Logo_png", BinaryData::Settings_Logo_png, BinaryData::Settings_Logo_pngSize },
        { "Mute_button_198x77px_png", BinaryData::Mute_button_198x77px_png, BinaryData::Mute_button_198x77px_pngSize },
        { "Gemel_Alt_Cab_wav", BinaryData::Gemel_Alt_Cab_wav, BinaryData::Gemel_Alt_Cab_wavSize },
        { "Amb_Ribbonet_EQv2_IR_wav", BinaryData::Amb_Ribbonet_EQv2_IR_wav, BinaryData::Amb_Ribbonet_EQv2_IR_wavSize },
        { "tuner_digital_font_ttf", BinaryData::tuner_digital_font_ttf, BinaryData::tuner_digital_font_ttfSize },
        { "tuner_bg_jpg", BinaryData::tuner_bg_jpg, BinaryData::tuner_bg_jpgSize },
    };

    for (const auto& c : cases)
    {
        int size = 0;
        // Both are pointers, so the lookup must return the constant's own address, not an equal
        // copy.
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), c.data) << c.name;
        EXPECT_EQ (size, c.size) << c.name;
    }

    // A model file that has not been added keeps its constant, null and empty, and is not found.
    if (! isInTable ("Sable64_hs40_json"))
    {
        EXPECT_EQ (BinaryData::Sable64_hs40_json, nullptr);
        EXPECT_EQ (BinaryData::Sable64_hs40_jsonSize, 0);
    }
}

TEST (BinaryDataTable, NamesOutsideTheTableFindNothing)
{
    // Mostly near misses of info_png: wrong case, a trailing space, a dot for the underscore, a
    // cut-off name.
    const char* names[] = {
        nullptr, "", "info_PNG", "Info_png", "info_png ", "info.png", "info", "CAB_1", "not_a_resource", "\xff\xfe",
    };

    for (const auto* name : names)
    {
        // The -1 shows that a failed lookup still writes 0 to size.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);

        const RawData raw (name);
        EXPECT_EQ (raw.data, nullptr);
        EXPECT_EQ (raw.size, 0);
    }
}

TEST (BinaryDataTable, LookupHashesNameBytesAsSignedValues)
{
    // "info_t\xf5\n" hashes like "info_png" only when byte 0xf5 counts as -11:
    // 961 * 't' + 31 * (-11) + '\n' == 961 * 'p' + 31 * 'n' + 'g'. The switch compares hashes,
    // not names, so it finds info_png; RawData compares names and finds nothing.
    int size = 0;
    int infoSize = 0;
    const auto* info = BinaryData::getNamedResource ("info_png", infoSize);
    // Without this, two null results would compare equal below and the collision would go
    // untested.
    ASSERT_NE (info, nullptr);

    // Both sums come to 111145; with 0xf5 counted as 245 the left one would be 119081 and nothing
    // would match.
    EXPECT_EQ (BinaryData::getNamedResource ("info_t\xf5\n", size), info);
    EXPECT_EQ (size, infoSize);
    EXPECT_EQ (RawData ("info_t\xf5\n").data, nullptr);
}

TEST (BinaryDataTable, RawDataFindsExactIdentifiersOnly)
{
    const RawData logo ("Settings_Logo_png");
    EXPECT_EQ (logo.data, BinaryData::Settings_Logo_png);
    EXPECT_EQ (logo.size, BinaryData::Settings_Logo_pngSize);

    const RawData mute ("Mute_button_198x77px_png");
    EXPECT_EQ (mute.data, BinaryData::Mute_button_198x77px_png);

    EXPECT_EQ (RawData ("settings_logo_png").data, nullptr);
    // The original file name is no key, only the identifier made from it.
    EXPECT_EQ (RawData ("Mute button_198x77px.png").data, nullptr);
}
