/*
 * Checks how the asset archive is located, opened and diagnosed. Lookup starts from the path of a
 * code file and tries the bundle's resources before the binary's own folder. The default source is
 * shared by the whole process, so its test needs the archive in place before the first call and
 * expects that same object afterwards. The damage tests build one intact archive, spoil copies of
 * it and check the wording given to the user.
 */
#include <gtest/gtest.h>

#include "nimbleworks/packedassets/DefaultSource.h"
#include "packed_assets/PackedAssetTestSupport.h"

#include <thread>

#include <sys/stat.h>

using namespace packed_assets_test;
using nw::packedassets::findArchiveForCodeFile;

namespace
{
// Owns a folder with a random name, so runs at the same time don't share files, and removes it
// with its contents when a test ends, also after a failed ASSERT.
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    // Creates missing parent folders first, so a whole bundle layout can be made from one relative
    // path. The content is a single "x": lookup is tested on files that are not valid archives.
    juce::File make (const juce::String& relativePath) const
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tonewick-default-source-" + juce::Uuid().toString());
};
} // namespace

TEST (DefaultSource, LooksInTheBundlesResourcesThenBesideTheBinary)
{
    TemporaryFolder temp;
    const auto plugin = temp.make ("Gemel.vst3/Contents/x86_64-linux/Gemel.so");
    const auto bundled = temp.make ("Gemel.vst3/Contents/Resources/assets.pak");
    const auto standalone = temp.make ("Standalone/Gemel");
    const auto beside = temp.make ("Standalone/assets.pak");
    // There is no archive in its folder or in a Resources folder next to it, so the lookup must
    // come back with an empty File.
    const auto lonely = temp.make ("Elsewhere/bin/Gemel");

    EXPECT_EQ (findArchiveForCodeFile (plugin), bundled);
    EXPECT_EQ (findArchiveForCodeFile (standalone), beside);
    EXPECT_EQ (findArchiveForCodeFile (lonely), juce::File());
    EXPECT_EQ (findArchiveForCodeFile (juce::File()), juce::File());

    // Both present: the bundle layout wins.
    temp.make ("Gemel.vst3/Contents/x86_64-linux/assets.pak");
    EXPECT_EQ (findArchiveForCodeFile (plugin), bundled);
}

TEST (DefaultSource, SpanSourceServesWithoutVerification)
{
    // With a single entry, the last byte of the archive belongs to the payload. Flipping a bit
    // there leaves the length at 5 and changes only the content.
    auto archive = nw::packedassets::pack ({ { "a", bytesOf ("alpha") } }, testKey());
    archive.back() ^= 1; // a changed payload is served as it is: verification is off

    const auto source = nw::packedassets::createSourceFromSpan (archive, testKey());
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (source->isValid());
    EXPECT_EQ (source->getBytes ("a")->size(), 5u);
    EXPECT_NE (source->getBytes ("a"), bytesOf ("alpha"));
}

// This test's own executable plays the standalone application: an archive beside it, written with
// the build's key, is found, mapped once and kept even when the file goes away.
TEST (DefaultSource, OpensTheArchiveBesideTheBinaryOncePerProcess)
{
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("assets.pak");
    // createDefaultSource takes no key, so the archive must be packed with the compiled-in one to
    // be readable.
    const auto archive = nw::packedassets::pack ({ { "metadata.xml", bytesOf ("<SKIN/>") } }, nw::packedassets::compiledInKey());
    ASSERT_TRUE (beside.replaceWithData (archive.data(), archive.size()));

    EXPECT_EQ (juce::File (nw_source_ownBundleResourcesPak()), beside);

    // The vector has its final size before the threads start, so the references to its slots stay
    // valid, and each thread writes only its own slot.
    std::vector<std::shared_ptr<const nw::packedassets::PackedAssetSource>> seen (4);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = nw::packedassets::createDefaultSource(); });
    for (auto& thread : threads)
        thread.join();

    // Checked first, since four null pointers would also be equal to one another. The loop then
    // compares pointers, not contents: all threads must get the same object.
    ASSERT_NE (seen[0], nullptr);
    for (const auto& source : seen)
        EXPECT_EQ (source, seen[0]);

    // Deleting the file shows that later calls use the source already open: a fresh lookup would
    // find nothing here.
    ASSERT_TRUE (beside.deleteFile());
    const auto later = nw::packedassets::createDefaultSource();
    EXPECT_EQ (later, seen[0]);
    EXPECT_EQ (later->getBytes ("metadata.xml"), bytesOf ("<SKIN/>"));
}

TEST (DefaultSource, ADamagedArchiveIsDescribedAndAPipeOrFolderInItsPlaceIsNeverOpened)
{
    TemporaryFolder temp;
    const auto key = testKey();
    const auto intact = nw::packedassets::pack ({ { "metadata.xml", bytesOf ("<SKIN><KNOB x=\"120\" y=\"40\"/></SKIN>") },
                                                  { "background.png", randomBytes (4000, 3) } },
                                                key);

    const auto write = [&] (const char* name, const Bytes& bytes)
    {
        const auto file = temp.folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    };

    auto truncated = intact;
    truncated.pop_back();
    auto flipped = intact;
    // The metadata takes 35 bytes and the image 4000, so the 100th byte from the end lies in the
    // image's payload, and just one of the two checksums fails.
    flipped[flipped.size() - 100] ^= 0x10;
    auto wrongCount = intact;
    // The word at offset 12 is the entry count; it goes from 2 to 3 while the archive still holds
    // two entries.
    setHeaderWord (wrongCount, 12, headerWord (intact, 12) + 1);

    const auto folderInPlace = temp.folder.getChildFile ("folder.pak");
    folderInPlace.createDirectory();
    const auto pipeInPlace = temp.folder.getChildFile ("pipe.pak");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // code that opened it would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (pipeInPlace.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        const char* name;
        juce::File file;
        const char* mentions; // empty: nothing wrong
    } cases[] = {
        { "intact", write ("intact.pak", intact), "" },
        { "one byte short", write ("truncated.pak", truncated), "damaged" },
        { "empty", write ("empty.pak", {}), "empty" },
        { "a flipped payload byte", write ("flipped.pak", flipped), "1 of 2 files fail their checksum" },
        { "an entry count one too high", write ("count.pak", wrongCount), "damaged" },
        { "missing", temp.folder.getChildFile ("missing.pak"), "missing" },
        { "a folder", folderInPlace, "a folder, not a file" },
        { "a pipe", pipeInPlace, "a named pipe (FIFO), not a file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto description = nw::packedassets::describeArchiveDamage (c.file, key);
        // Both sides are empty only for the intact archive; every other case must produce some
        // description.
        EXPECT_EQ (description.isEmpty(), juce::String (c.mentions).isEmpty()) << description;
        EXPECT_TRUE (description.contains (c.mentions)) << description;

        if (description.isNotEmpty())
            EXPECT_TRUE (description.contains (c.file.getFullPathName())) << description;
    }

    // Looking for the archive passes over a pipe or a folder of its name.
    const auto code = temp.make ("Standalone/Gemel");
    ASSERT_EQ (::mkfifo (code.getSiblingFile ("assets.pak").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (findArchiveForCodeFile (code), juce::File());
    const auto plugin = temp.make ("Gemel.vst3/Contents/x86_64-linux/Gemel.so");
    // From x86_64-linux this climbs to Contents and makes Resources/assets.pak a directory, in the
    // very place where the lookup tries first.
    plugin.getParentDirectory().getSiblingFile ("Resources").getChildFile ("assets.pak").createDirectory();
    EXPECT_EQ (findArchiveForCodeFile (plugin), juce::File());

    // ... and the user is told what is there instead, not that the archive is missing.
    const struct
    {
        const char* name;
        juce::File code;
        const char* mentions;
    } inPlace[] = {
        { "a pipe beside the application", code, "a named pipe (FIFO), not a file" },
        { "a folder in the bundle's resources", plugin, "a folder, not a file" },
        { "nothing at all", temp.make ("Elsewhere/Gemel"), "missing" },
    };

    for (const auto& c : inPlace)
    {
        SCOPED_TRACE (c.name);
        const auto description = nw::packedassets::describeArchiveDamageForCodeFile (c.code, key);
        EXPECT_TRUE (description.contains (c.mentions)) << description;
        // Works in both directions: "missing" must appear when nothing is there and must not
        // appear when a pipe or folder occupies the place.
        EXPECT_EQ (description.contains ("missing"), juce::String (c.mentions) == "missing") << description;
    }
}
