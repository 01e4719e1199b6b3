/*
 * Checks that images compiled into the program are found by name, decoded once and shared through
 * JUCE's image cache. The tests ask the asset functions for an image, then look up the same entry
 * by hand, under a key made of the name and the kit's tag, and compare it with a decode that
 * bypasses the cache. Equal pixel-data pointers mean one shared decode; equal sampled pixels mean
 * equal content. The cache belongs to the whole process, so the fixture drops unheld images around
 * its tests, and the threaded test uses a fresh random key instead.
 */
#include "BinaryData.h"
#include "KX_core/assets/CachedImageDecode.h"
#include "KX_core/assets/KXImageAssets.h"
#include "Tonewick_core/assets/TonewickImageAssets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The cache key is the 64-bit hash of name and tag joined, so this must build the same string as
// the asset functions do. It is a plain lookup: a missing entry gives an invalid image and starts
// no decode.
juce::Image cachedUnder (const juce::String& name, const char* tag)
{
    return juce::ImageCache::getFromHashCode ((name + tag).hashCode64());
}

// Goes to the resource table by identifier, past the name mapping and the cache, so the result is
// an independent reference that shares no pixels with a cached image.
juce::Image decodeDirectly (const char* identifier)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (identifier, size);
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Compares a grid of every third row and column, for example x = 0, 3, 6 and 9 in a row of ten, so
// a difference between grid points goes unseen. Two invalid images have equal empty bounds and
// count as the same, so validity needs a check of its own.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

class ImageAssets : public ::testing::Test
{
protected:
    // Images nobody holds leave the cache, so every test starts from an empty one.
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
    // Runs after the test body's local images are gone, so the cache holds the last reference to
    // them and can let them go.
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }
};
} // namespace

TEST_F (ImageAssets, LogicalNamesMapToTheirResources)
{
    const std::pair<const char*, const char*> table[] = {
        { "SettingsUp", "SettingsOff_png" },      { "MainMenu", "MainMenu_Icon_png" },
        { "SettingsHover", "SettingsHover_png" }, { "FaderHandle", "FaderHandle_png" },
        { "FaderHoverHandle", "FaderHandle_hover_png" }, { "SettingsLogo", "Settings_Logo_png" },
        { "CAB_off", "CAB_off_menu_png" },        { "CAB_off_hover", "CAB_off_menu_hover_png" },
        { "CAB_IR", "CAB_IR_menu_png" },          { "CAB_IR_hover", "CAB_IR_menu_hover_png" },
        { "info", "info_png" },                   { "Switch1_Down", "Switch1_Down_png" },
        { "Switch1_Up", "Switch1_Up_png" },       { "SettingsOff_png", "SettingsOff_png" },
        { "Led_0_104x56px_png", "Led_0_104x56px_png" },
    };

    for (const auto& [logical, identifier] : table)
    {
        const auto image = getImageFromAssets (logical);
        ASSERT_TRUE (image.isValid()) << logical;
        EXPECT_TRUE (samePixels (image, decodeDirectly (identifier))) << logical;
        EXPECT_TRUE (cachedUnder (logical, "@tonewick_assets").isValid()) << logical;
    }
}

TEST_F (ImageAssets, CabinetRowsAreCachedUnderBothKeysAndShareOneDecode)
{
    const auto logical = getImageFromAssets ("CAB_off");
    const auto byResource = cachedUnder ("CAB_off_menu_png", "@tonewick_assets");
    ASSERT_TRUE (byResource.isValid());
    EXPECT_EQ (logical.getPixelData(), byResource.getPixelData());
    EXPECT_EQ (getImageFromAssets (juce::String ("CAB_off_menu_png")).getPixelData(), logical.getPixelData());

    // Other rows keep only their logical key.
    const auto fader = getImageFromAssets ("FaderHandle");
    ASSERT_TRUE (fader.isValid());
    EXPECT_FALSE (cachedUnder ("FaderHandle_png", "@tonewick_assets").isValid());
}

TEST_F (ImageAssets, AnImageIsDecodedOnceWhileCached)
{
    const auto first = getImageFromAssets ("Switch1_Up");
    const auto second = getImageFromAssets ("Switch1_Up");
    EXPECT_EQ (first.getPixelData(), second.getPixelData());

    const auto a = getImageFromAssets (juce::String ("A_png"));
    EXPECT_EQ (getImageFromAssets (juce::String ("A_png")).getPixelData(), a.getPixelData());
}

TEST_F (ImageAssets, FamilyAndCoreKitsKeepSeparateEntries)
{
    const auto family = getImageFromAssets ("info");
    const auto core = getKXImageFromAssets ("info");
    ASSERT_TRUE (family.isValid());
    ASSERT_TRUE (core.isValid());
    // The kits' tags make different keys from one name, so neither finds the other's entry: the
    // same picture in two pixel buffers.
    EXPECT_NE (family.getPixelData(), core.getPixelData());
    EXPECT_TRUE (samePixels (family, core));
    EXPECT_EQ (cachedUnder ("info", "@korvane_kxcore_assets").getPixelData(), core.getPixelData());
    EXPECT_EQ (cachedUnder ("info", "@tonewick_assets").getPixelData(), family.getPixelData());

    EXPECT_TRUE (samePixels (getKXImageFromAssets ("SettingsLogo"), decodeDirectly ("Settings_Logo_png")));
    EXPECT_TRUE (samePixels (getKXImageFromAssets ("MainMenu"), decodeDirectly ("MainMenu_Icon_png")));
}

TEST_F (ImageAssets, UnknownOrUndecodableNamesGiveInvalidImagesThatAreNotCached)
{
    // "Background" names no resource; "CAB_1" neither (the PNGs are CAB_1_png and so on);
    // the core kit knows only its three names; a sound's bytes are no image.
    EXPECT_FALSE (getImageFromAssets ("Background").isValid());
    EXPECT_FALSE (cachedUnder ("Background", "@tonewick_assets").isValid());
    EXPECT_FALSE (getImageFromAssets ("CAB_1").isValid());
    EXPECT_FALSE (getImageFromAssets ("info_PNG").isValid());
    // The cast gives the null a C-string type, so this is the const char* call and not a
    // juce::String made from null.
    EXPECT_FALSE (getImageFromAssets (static_cast<const char*> (nullptr)).isValid());

    EXPECT_FALSE (getKXImageFromAssets ("Background").isValid());
    EXPECT_FALSE (getKXImageFromAssets ("SettingsUp").isValid());
    EXPECT_FALSE (getKXImageFromAssets ("info_png").isValid());
    EXPECT_FALSE (getKXImageFromAssets (nullptr).isValid());
    EXPECT_FALSE (cachedUnder ("Background", "@korvane_kxcore_assets").isValid());

    EXPECT_FALSE (getImageFromAssets (juce::String ("Metronome1_click_wav")).isValid());
    EXPECT_FALSE (cachedUnder ("Metronome1_click_wav", "@tonewick_assets").isValid());
}

// The frame number is filled with zeros to three digits but not cut: 7 gives 007, and 1000 stays
// 1000. A prefix may itself end in a digit, so DialWithRef0 with frame 3 becomes
// DialWithRef0003_png.
TEST_F (ImageAssets, FilmStripFramesArePaddedToThreeDigits)
{
    const struct
    {
        int frame;
        const char* prefix;
        const char* identifier;
    } table[] = {
        { 0, "X", "X000_png" },       { 7, "Dial", "Dial007_png" }, { 9, "Dial", "Dial009_png" },
        { 10, "Dial", "Dial010_png" }, { 42, "Dial", "Dial042_png" }, { 99, "Dial", "Dial099_png" },
        { 100, "X", "X100_png" },      { 125, "Dial", "Dial125_png" }, { 1000, "X", "X1000_png" },
        { 3, "DialWithRef0", "DialWithRef0003_png" },
    };

    for (const auto& c : table)
        EXPECT_EQ (knobDialFrameIdentifier (c.frame, c.prefix), c.identifier);

    // The table holds no film strip: a frame lookup gives an invalid image and caches nothing.
    EXPECT_FALSE (getKnobDialImageFromAssetsForNo (0, "DialWithRef0").isValid());
    EXPECT_FALSE (cachedUnder ("KnobAsset_DialWithRef0000_png", "@tonewick_assets").isValid());
}

// The editor and the background prefetch asking for one image at once: it is decoded once, and
// every caller gets that one image; a decode that gives nothing is not cached and is tried again.
TEST (CachedImageDecode, ThreadsAskingForOneKeyAtOnceDecodeItOnce)
{
    // A random name makes a key that no earlier test has filled, so the first request has to
    // decode.
    const auto key = juce::String ("CachedImageDecodeTest@" + juce::Uuid().toString()).hashCode64();
    std::atomic<int> decodes { 0 };
    const auto slowDecode = [&]
    {
        ++decodes;
        juce::Thread::sleep (50); // long enough for every thread to ask meanwhile
        return decodeDirectly ("info_png");
    };

    // Sized before the threads start, so the elements do not move while they are written. Each
    // thread fills its own element, and the joins come before the first read, so no lock is needed
    // here. The stored images also keep the cache entry in use for the lookups below.
    std::vector<juce::Image> results (6);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back ([&] { result = getCachedOrDecode (key, slowDecode); });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (decodes.load(), 1);
    for (const auto& result : results)
    {
        ASSERT_TRUE (result.isValid());
        EXPECT_EQ (result.getPixelData(), results.front().getPixelData());
    }
    EXPECT_EQ (juce::ImageCache::getFromHashCode (key).getPixelData(), results.front().getPixelData());
    EXPECT_EQ (getCachedOrDecode (key, slowDecode).getPixelData(), results.front().getPixelData());
    EXPECT_EQ (decodes.load(), 1);

    const auto failingKey = key + 1;
    std::atomic<int> failures { 0 };
    const auto failingDecode = [&] { ++failures; return juce::Image(); };
    // An invalid result must not be remembered, so two requests in a row run the decode twice.
    EXPECT_FALSE (getCachedOrDecode (failingKey, failingDecode).isValid());
    EXPECT_FALSE (getCachedOrDecode (failingKey, failingDecode).isValid());
    EXPECT_EQ (failures.load(), 2);
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (failingKey).isValid());
}
