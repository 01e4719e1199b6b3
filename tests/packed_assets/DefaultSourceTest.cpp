#include <gtest/gtest.h>

#include "nimbleworks/packedassets/DefaultSource.h"
#include "packed_assets/PackedAssetTestSupport.h"

#include <thread>

using namespace packed_assets_test;
using nw::packedassets::findArchiveForCodeFile;

namespace
{
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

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
    const auto archive = nw::packedassets::pack ({ { "metadata.xml", bytesOf ("<SKIN/>") } }, nw::packedassets::compiledInKey());
    ASSERT_TRUE (beside.replaceWithData (archive.data(), archive.size()));

    EXPECT_EQ (juce::File (nw_source_ownBundleResourcesPak()), beside);

    std::vector<std::shared_ptr<const nw::packedassets::PackedAssetSource>> seen (4);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = nw::packedassets::createDefaultSource(); });
    for (auto& thread : threads)
        thread.join();

    ASSERT_NE (seen[0], nullptr);
    for (const auto& source : seen)
        EXPECT_EQ (source, seen[0]);

    ASSERT_TRUE (beside.deleteFile());
    const auto later = nw::packedassets::createDefaultSource();
    EXPECT_EQ (later, seen[0]);
    EXPECT_EQ (later->getBytes ("metadata.xml"), bytesOf ("<SKIN/>"));
}
