/*
 * Checks the rules behind the cabinet list without building an editor: folder contents become
 * sorted names, a position in them steps round at both ends, and names or cabinet choices map to
 * menu item ids.
 */
#include "Tonewick_core/editor/CabinetChoice.h"

#include <gtest/gtest.h>

using namespace CabinetChoice;

TEST (CabinetChoice, FolderListsWavFilesSortedIgnoringCase)
{
    juce::TemporaryFile temp;
    const auto folder = temp.getFile().getSiblingFile ("cabinet-choice-test");
    // Leftovers from an interrupted run would otherwise appear in the listing.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    for (auto* name : { "b.wav", "A.wav", "c.wav", "notes.txt" })
        folder.getChildFile (name).replaceWithText ("x");
    // A folder whose name ends in .wav must not be listed as a file.
    folder.getChildFile ("sub.wav").createDirectory();

    EXPECT_EQ (listWavFiles (folder), juce::StringArray ({ "A.wav", "b.wav", "c.wav" }));
    folder.deleteRecursively();
}

TEST (CabinetChoice, StepsWrapBothWays)
{
    struct Case { int current; int count; bool forward; int expected; };
    // Plain wrapping from -1 backwards would give (-1 - 1 + 3) % 3 = 1, so that case needs its own
    // rule.
    for (auto c : { Case { 2, 3, true, 0 }, Case { 0, 3, false, 2 }, Case { 1, 3, true, 2 }, Case { 0, 1, true, 0 },
                    Case { 0, 1, false, 0 }, Case { -1, 3, true, 0 },
                    Case { -1, 3, false, 2 }, // no file in use: previous goes to the last file
                    Case { 0, 0, true, -1 } })
        EXPECT_EQ (stepIndex (c.current, c.count, c.forward), c.expected) << c.current << " of " << c.count;
}

TEST (CabinetChoice, ItemIdsAndErrorPriority)
{
    const juce::StringArray names { "A.wav", "b.wav" };
    // Index 1 gives 5: file ids count up from 4, above the fixed rows.
    EXPECT_EQ (itemIdForFile (names, "b.wav"), 5);
    EXPECT_EQ (itemIdForFile ({}, "b.wav"), -1);
    EXPECT_EQ (itemIdForFile (names, "elsewhere.wav"), customRowItem); // shown as the custom row, not "No Cab"
    EXPECT_EQ (itemIdForChoice (noCab), 3);
    EXPECT_EQ (itemIdForChoice (thirdCab), 1);

    EXPECT_EQ (errorMessage (true, true, true, "x.wav"), "Unable to load external IR: x.wav");
    EXPECT_EQ (errorMessage (false, true, true, "x.wav"), "Couldn't read file");
    EXPECT_EQ (errorMessage (false, false, true, "x.wav"), "File too long");
    EXPECT_TRUE (errorMessage (false, false, false, "x.wav").isEmpty());
}
