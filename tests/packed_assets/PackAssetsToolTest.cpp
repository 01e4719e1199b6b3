#include <gtest/gtest.h>

#include "packed_assets/PackedAssetTestSupport.h"

#include <juce_core/juce_core.h>

using namespace packed_assets_test;
using nw::packedassets::PackedAssetSource;

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { PACK_ASSETS_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command))
        return {};

    ToolRun run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000); // the exit code reads as 0 while the process still runs
    run.exitCode = (int) process.getExitCode();
    return run;
}

class PackAssetsTool : public ::testing::Test
{
protected:
    PackAssetsTool() { folder.createDirectory(); }
    ~PackAssetsTool() override { folder.deleteRecursively(); }

    juce::File make (const juce::String& relativePath, const juce::String& content)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    // Read back with the key the reader is built with.
    PackedAssetSource read (juce::MemoryBlock& keepAlive) const
    {
        output.loadFileAsData (keepAlive);
        return { { static_cast<const std::uint8_t*> (keepAlive.getData()), keepAlive.getSize() },
                 nw::packedassets::compiledInKey(), true };
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tonewick-pack-tool-" + juce::Uuid().toString());
    juce::File output = folder.getChildFile ("out/assets.pak");
};

std::optional<Bytes> text (const juce::String& s) { return bytesOf (s.toStdString()); }
} // namespace

TEST_F (PackAssetsTool, PacksAManifestThatTheReaderOpensWithItsOwnKey)
{
    make ("skin/metadata.xml", "<SKIN/>");
    make ("skin/images/knob.png", "png bytes");
    const auto manifest = make ("skin/assets.manifest", "# the main skin\n"
                                                          "metadata.xml\n"
                                                          "\n"
                                                          "knob_01.png = images/knob.png\n");

    const auto run = runTool ({ "--manifest", manifest.getFullPathName(), "--output", output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock bytes;
    const auto source = read (bytes);
    EXPECT_EQ (source.getBytes ("metadata.xml"), text ("<SKIN/>"));
    EXPECT_EQ (source.getBytes ("knob_01.png"), text ("png bytes"));
    EXPECT_FALSE (source.getBytes ("images/knob.png").has_value());
}

TEST_F (PackAssetsTool, PacksAFolderByRelativePathsLeavingHiddenFilesOut)
{
    make ("skin/metadata.xml", "<SKIN/>");
    make ("skin/fx/metadata-fx.xml", "<FX/>");
    make ("skin/.DS_Store", "junk");
    make ("skin/.git/config", "junk");

    const auto run = runTool ({ "--folder", folder.getChildFile ("skin").getFullPathName(), "--output", output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock bytes;
    const auto source = read (bytes);
    EXPECT_EQ (source.getBytes ("metadata.xml"), text ("<SKIN/>"));
    EXPECT_EQ (source.getBytes ("fx/metadata-fx.xml"), text ("<FX/>"));
    EXPECT_FALSE (source.getBytes (".DS_Store").has_value());
    EXPECT_FALSE (source.getBytes (".git/config").has_value());
}

TEST_F (PackAssetsTool, AnEmptyManifestGivesAnArchiveThatServesNothing)
{
    const auto manifest = make ("empty.manifest", "# no skin yet\n");
    ASSERT_EQ (runTool ({ "--manifest", manifest.getFullPathName(), "--output", output.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (output.getSize(), 20);
}

TEST_F (PackAssetsTool, BadInputFailsClearlyAndKeepsThePreviousArchive)
{
    make ("skin/a.png", "a");
    const auto good = make ("good.manifest", "skin/a.png\n");
    ASSERT_EQ (runTool ({ "--manifest", good.getFullPathName(), "--output", output.getFullPathName() }).exitCode, 0);
    const auto before = output.loadFileAsString();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    const std::vector<Case> cases {
        { { "--manifest", make ("missing.manifest", "skin/nope.png\n").getFullPathName() }, 1, "is not a file" },
        { { "--manifest", make ("twice.manifest", "skin/a.png\nskin/a.png\n").getFullPathName() }, 1, "appears twice" },
        { { "--manifest", make ("bad.manifest", " = skin/a.png\n").getFullPathName() }, 1, "expected" },
        { { "--manifest", folder.getChildFile ("absent.manifest").getFullPathName() }, 1, "cannot open" },
        { { "--folder", folder.getChildFile ("absent").getFullPathName() }, 1, "is not a folder" },
        { { "--folder", folder.getFullPathName(), "--manifest", good.getFullPathName() }, 2, "usage" },
        { {}, 2, "usage" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.addArray ({ "--output", output.getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }

    EXPECT_EQ (output.loadFileAsString(), before);
}
