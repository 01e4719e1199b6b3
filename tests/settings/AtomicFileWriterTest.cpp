#include <gtest/gtest.h>

#include "KX_core/settings/AtomicFileWriter.h"

namespace
{
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tonewick-atomic-write-" + juce::Uuid().toString());
};
} // namespace

TEST (AtomicFileWriter, ReplacesTheContentAndLeavesNoTemporaryFileBehind)
{
    TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("Settings.xml");
    ASSERT_TRUE (target.replaceWithText ("old"));

    EXPECT_TRUE (kx::replaceFileAtomically (target, "new content").wasOk());
    EXPECT_EQ (target.loadFileAsString(), "new content");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST (AtomicFileWriter, FailuresSayWhyAndLeaveTheTargetAlone)
{
    TemporaryFolder temp;
    const auto existing = temp.folder.getChildFile ("Settings.xml");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    const auto aFolder = temp.folder.getChildFile ("folder");
    ASSERT_TRUE (aFolder.createDirectory().wasOk());

    const std::vector<std::pair<juce::File, juce::String>> cases {
        { temp.folder.getChildFile ("missing/Settings.xml"), "does not exist" },
        { existing.getChildFile ("below-a-file.xml"), "is a file, not a folder" },
        { aFolder, "is a folder" },
    };

    for (const auto& [target, reason] : cases)
    {
        const auto result = kx::replaceFileAtomically (target, "new");
        EXPECT_TRUE (result.failed()) << target.getFullPathName();
        EXPECT_TRUE (result.getErrorMessage().contains (reason)) << result.getErrorMessage();
    }

    EXPECT_EQ (existing.loadFileAsString(), "old");
    EXPECT_TRUE (aFolder.isDirectory());
}
