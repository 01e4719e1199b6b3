/*
 * Checks the rules by which resource files get their C++ identifiers and lookup hashes, the search
 * for table entries that break them, and the reading of the resolved list. The cases fix exact
 * results, since one changed character or hash would make a name miss its resource.
 */
#include "../../tools/binary_data/ResourceTable.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <stdexcept>

using namespace tonewick::binarydata;

TEST (ResourceTableRules, IdentifiersComeFromFileNames)
{
    // Spaces and dots become underscores, letters, digits and underscores stay, and the other
    // bytes drop out: in a-b+c (1).wav the signs and brackets go, leaving abc_1_wav.
    const std::pair<const char*, const char*> table[] = {
        { "Settings_Logo.png", "Settings_Logo_png" },
        { "Mute button_198x77px.png", "Mute_button_198x77px_png" },
        { "Brightdrive_Pedal_v3_Gain02_EQv2_441.json", "Brightdrive_Pedal_v3_Gain02_EQv2_441_json" },
        { "a-b+c (1).wav", "abc_1_wav" },
        { "caf\xc3\xa9.ttf", "caf_ttf" },
    };

    for (const auto& [fileName, identifier] : table)
        EXPECT_EQ (identifierForFileName (fileName), identifier) << fileName;
}

TEST (ResourceTableRules, HashTakesBytesAsSignedValues)
{
    EXPECT_EQ (hashResourceName ("abc"), 96354u);
    EXPECT_EQ (hashResourceName (""), 0u);
    EXPECT_EQ (hashResourceName ("\xff"), 0xffffffffu);
    EXPECT_EQ (hashResourceName ("a\x80"), 31u * 97u - 128u);
    // A step multiplies by 31 and adds the signed byte. The two endings weigh the same: 116 * 961
    // - 11 * 31 + 10 = 111,145 for t, F5 and the line feed, and 112 * 961 + 110 * 31 + 103 =
    // 111,145 for png.
    EXPECT_EQ (hashResourceName ("info_t\xf5\n"), hashResourceName ("info_png"));
}

TEST (ResourceTableRules, ProblemsThatWouldBreakTheLookupAreReported)
{
    const struct
    {
        std::vector<ResourceEntry> entries;
        size_t problems;
    } cases[] = {
        { { { "info_png", "info.png", "" }, { "A_png", "A.png", "/x/A.png" } }, 0 },
        { { { "info_png", "info.png", "" }, { "info_png", "info.png", "" } }, 1 },   // listed twice
        { { { "info_PNG", "info.png", "" } }, 1 },                                   // breaks the naming rule
        { { { "Aa", "Aa", "" }, { "BB", "BB", "" } }, 1 },                           // same hash, 2112
        { { { "", "", "" } }, 2 },                                                   // no identifier, hash 0
        { { { "3D_png", "3D.png", "" } }, 1 },                                       // not a C++ identifier
    };

    for (const auto& c : cases)
        EXPECT_EQ (findTableProblems (c.entries).size(), c.problems);
}

TEST (ResourceTableRules, ResolvedListIsReadLineByLine)
{
    juce::TemporaryFile file;
    // Tabs part the identifier, the file name and the path. The second line ends right after its
    // second tab, so its path is empty and the entry is listed but not present.
    file.getFile().replaceWithText ("Mute_button_198x77px_png\tMute button_198x77px.png\t/a/b/Mute button_198x77px.png\n"
                                    "Sable64_hs40_json\tSable64_hs40.json\t\n");

    const auto entries = readResolvedList (file.getFile().getFullPathName().toStdString());
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].fileName, "Mute button_198x77px.png");
    EXPECT_TRUE (entries[0].isPresent());
    EXPECT_FALSE (entries[1].isPresent());

    file.getFile().replaceWithText ("only_one_field\n");
    EXPECT_THROW (readResolvedList (file.getFile().getFullPathName().toStdString()), std::runtime_error);
    EXPECT_THROW (readResolvedList ("/nonexistent/list"), std::runtime_error);
}
