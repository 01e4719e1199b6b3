/*
 * Runs the packing tool as a separate process and reads its archives back with the project's own
 * reader, so both sides must agree on format and key. Each test writes inputs into a temporary
 * folder, runs the tool and checks the exit code before looking at the entries. The later tests
 * use --decode-images, which stores pixels in place of PNG data: they compare the result with what
 * JUCE's PNG reader makes of the same file, then damage the stored form and expect the decoder to
 * refuse it.
 */
#include <gtest/gtest.h>

#include "packed_assets/PackedAssetTestSupport.h"

#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "kx_ui_loader/loader/PackedImageDecoding.h"
#include "nimbleworks/packedassets/DefaultSource.h"
#include "nimbleworks/packedassets/PackedImageFormat.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

using namespace packed_assets_test;
using nw::packedassets::PackedAssetSource;

namespace
{
// The exit code starts at -1, so a tool that could not be started never looks like a successful
// run or like one of the expected failures.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

// Output is read to its end before waiting for the exit. The other way round, a tool that wrote
// more than the pipe holds would block, and the wait would run into its 30-second limit.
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

// GoogleTest builds a new fixture object for each test, so every test has its own folder and no
// archive is left over from another one.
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
        // The span handed to the source points into keepAlive, so the caller has to keep that
        // block alive and unchanged for as long as it uses the source.
        output.loadFileAsData (keepAlive);
        return { { static_cast<const std::uint8_t*> (keepAlive.getData()), keepAlive.getSize() },
                 nw::packedassets::compiledInKey(), true };
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tonewick-pack-tool-" + juce::Uuid().toString());
    // Declared after folder because its initialiser uses it. Nothing here creates the "out"
    // folder, so a run succeeds only if the tool makes it.
    juce::File output = folder.getChildFile ("out/assets.pak");
};

// Wrapped in an optional to match getBytes: an absent entry then fails the comparison instead of
// being dereferenced.
std::optional<Bytes> text (const juce::String& s) { return bytesOf (s.toStdString()); }
} // namespace

TEST_F (PackAssetsTool, PacksAManifestThatTheReaderOpensWithItsOwnKey)
{
    make ("skin/metadata.xml", "<SKIN/>");
    make ("skin/images/knob.png", "png bytes");
    // Covers each kind of line: a comment, a bare path stored under that path, a blank line, and
    // "name = path", which stores the file under another name. Paths are relative to the
    // manifest's folder, here skin.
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
    // A renamed file is reachable only by its new name, not by its path as well.
    EXPECT_FALSE (source.getBytes ("images/knob.png").has_value());
}

TEST_F (PackAssetsTool, PacksAFolderByRelativePathsLeavingHiddenFilesOut)
{
    make ("skin/metadata.xml", "<SKIN/>");
    make ("skin/fx/metadata-fx.xml", "<FX/>");
    // One hidden file and one ordinary file inside a hidden folder: the second is left out only if
    // hidden folders are skipped as a whole.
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
    // The exact size of an archive without entries, which is a valid result and not an error.
    EXPECT_EQ (output.getSize(), 20);
}

TEST_F (PackAssetsTool, BadInputFailsClearlyAndKeepsThePreviousArchive)
{
    make ("skin/a.png", "a");
    const auto good = make ("good.manifest", "skin/a.png\n");
    // A good archive is written first, so that every failing run below has something it could
    // wrongly overwrite.
    ASSERT_EQ (runTool ({ "--manifest", good.getFullPathName(), "--output", output.getFullPathName() }).exitCode, 0);
    const auto before = output.loadFileAsString();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // Exit code 1 stands for input that can't be packed, 2 for a command line that makes no sense,
    // such as both sources at once or neither. The last case reuses the good manifest: a.png holds
    // just the letter "a", which packs as plain bytes but fails once decoding is asked for.
    const std::vector<Case> cases {
        { { "--manifest", make ("missing.manifest", "skin/nope.png\n").getFullPathName() }, 1, "is not a file" },
        { { "--manifest", make ("twice.manifest", "skin/a.png\nskin/a.png\n").getFullPathName() }, 1, "appears twice" },
        { { "--manifest", make ("bad.manifest", " = skin/a.png\n").getFullPathName() }, 1, "expected" },
        { { "--manifest", folder.getChildFile ("absent.manifest").getFullPathName() }, 1, "cannot open" },
        { { "--folder", folder.getChildFile ("absent").getFullPathName() }, 1, "is not a folder" },
        { { "--folder", folder.getFullPathName(), "--manifest", good.getFullPathName() }, 2, "usage" },
        { {}, 2, "usage" },
        { { "--manifest", good.getFullPathName(), "--decode-images" }, 1, "a.png: not a readable PNG" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        // Added to every case, so the usage errors come from the choice of source and not from a
        // missing output.
        arguments.addArray ({ "--output", output.getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }

    EXPECT_EQ (output.loadFileAsString(), before);
}

namespace
{
using KorvaneDigital::UILoading::PackedImageDecoding;

// Gives the reference image: JUCE decodes the original file here without the tool or the packed
// format being involved.
juce::Image pngOfFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

/** Every byte of every pixel (the row padding left out). */
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Must come before the row comparison, which takes its height, width and pixel stride from the
    // first image and would read the second wrongly if they differed.
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    // Rows are compared one by one, up to the last pixel. A row of 37 pixels at a stride of 3
    // compares 111 bytes and ignores what pads the row after them.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // A FileOutputStream starts at the end of an existing file, so without rewinding and
    // truncating, a second write would append to the old image. The stream is flushed when it goes
    // out of scope, so the file is complete on return.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Partly transparent colours over every alpha, so premultiplying is checked at each value. */
juce::Image translucentRamp()
{
    juce::Image image (juce::Image::ARGB, 256, 7, true);
    // Column x has alpha x, so 256 columns cover 0 to 255. The colour sums wrap at 256: for x =
    // 100 and y = 6, red is 322 - 256 = 66.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 7; ++y)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (37 * y + x), (juce::uint8) (255 - x), (juce::uint8) (91 * y), (juce::uint8) x));
    return image;
}

// The fixed seed gives the same image on every run, and setting the top eight bits makes each
// colour fully opaque. Noise makes swapped channels or shifted rows show up, which a flat colour
// would hide.
juce::Image opaqueNoise (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Random random (7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return image;
}
} // namespace

// Stored decoded, a PNG reads back as exactly the image the PNG reader makes of it: the same
// format (opaque PNGs stay three bytes a pixel) and the same bytes in every pixel, for the skin's
// own kinds (palette masks, opaque backgrounds, translucent frames) and odd widths.
TEST_F (PackAssetsTool, DecodedImagesHoldThePixelsThePngReaderMakes)
{
    const juce::File skin (SKIN_FOLDER);
    // The first two entries are generated just below and addressed by index, so their position
    // matters; the others come from the real skin. The archive names differ from the skin's file
    // names, so the manifest has to rename them.
    const std::vector<std::pair<juce::String, juce::File>> images {
        { "ramp.png", folder.getChildFile ("skin/ramp.png") },
        { "noise.png", folder.getChildFile ("skin/noise.png") },
        { "palette_mask.png", skin.getChildFile ("volume_knob_hit.png") },
        { "translucent_frame.png", skin.getChildFile ("toggle_1.png") },
        { "opaque_background.png", skin.getChildFile ("fx_background.png") },
    };
    writePng (translucentRamp(), images[0].second);
    writePng (opaqueNoise (37, 11), images[1].second);

    juce::String manifest ("layout.xml = layout.xml\n");
    make ("layout.xml", "<SKIN/>");
    // These are absolute paths, unlike those in the other manifests, since the skin lies outside
    // the temporary folder.
    for (const auto& [name, file] : images)
        manifest << name << " = " << file.getFullPathName() << "\n";
    const auto manifestFile = make ("images.manifest", manifest);

    const auto run = runTool ({ "--manifest", manifestFile.getFullPathName(), "--output", output.getFullPathName(), "--decode-images" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock bytes;
    const auto source = read (bytes);
    EXPECT_EQ (source.getBytes ("layout.xml"), text ("<SKIN/>")); // only images change

    for (const auto& [name, file] : images)
    {
        const auto stored = source.getBytes (name.toStdString());
        ASSERT_TRUE (stored.has_value()) << name;
        // Shows that the image really was converted; an entry left as PNG data would not pass.
        EXPECT_TRUE (PackedImageDecoding::isPackedImage (stored->data(), stored->size())) << name;

        const auto expected = pngOfFile (file);
        ASSERT_TRUE (expected.isValid()) << name;
        EXPECT_TRUE (samePixels (PackedImageDecoding::decode (stored->data(), stored->size()), expected)) << name;
    }

    // The skin loader reads the decoded form like any image.
    KorvaneDigital::UILoading::PackedAssetImageLoader loader (
        nw::packedassets::createSourceFromSpan ({ static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize() },
                                                nw::packedassets::compiledInKey()));
    EXPECT_TRUE (samePixels (loader.loadImageByFilename ("noise.png"), pngOfFile (images[1].second)));
}

// A damaged decoded image gives an invalid image, never a crash or a wrong-sized one.
TEST_F (PackAssetsTool, DamagedDecodedImagesReadAsInvalid)
{
    // The size of 40 by 30 matters: the cases below alter the stored width and height against it.
    writePng (opaqueNoise (40, 30), folder.getChildFile ("skin/noise.png"));
    const auto manifest = make ("one.manifest", "skin/noise.png\n");
    ASSERT_EQ (runTool ({ "--manifest", manifest.getFullPathName(), "--output", output.getFullPathName(), "--decode-images" }).exitCode, 0);

    juce::MemoryBlock bytes;
    const auto good = *read (bytes).getBytes ("skin/noise.png");
    // Proves that the undamaged bytes decode; otherwise every case below would pass for the wrong
    // reason.
    ASSERT_TRUE (PackedImageDecoding::decode (good.data(), good.size()).isValid());

    // Returns a copy of the good image with one 32-bit header word replaced, lowest byte first: 41
    // is written as 41, 0, 0, 0. The good bytes stay untouched for the next case.
    const auto withWord = [&good] (size_t offset, std::uint32_t value)
    {
        auto damaged = good;
        for (int i = 0; i < 4; ++i)
            damaged[offset + (size_t) i] = std::uint8_t (value >> (8 * i));
        return damaged;
    };
    auto truncated = good;
    truncated.resize (good.size() - 9);
    auto flipped = good;
    // Halfway between the end of the header and the end of the data: with h header and p payload
    // bytes, (h + h + p) / 2 is h + p / 2, so the header stays intact and only the payload is
    // damaged.
    flipped[(nw::packedassets::imagefmt::kHeaderSize + good.size()) / 2] ^= 0x5a;

    // The header cases change one field each. A width of 41 asks for one more pixel per row than
    // the 40 stored, and 0x7fffffff is so large that its row size in bytes no longer fits in 32
    // bits.
    const std::vector<std::pair<const char*, Bytes>> cases {
        { "header only", Bytes (good.begin(), good.begin() + (long) nw::packedassets::imagefmt::kHeaderSize) },
        { "cut payload", truncated },
        { "damaged payload", flipped },
        { "newer version", withWord (4, 2) },
        { "wider than stored", withWord (8, 41) },
        { "zero height", withWord (12, 0) },
        { "huge width", withWord (8, 0x7fffffff) },
        { "unknown layout", withWord (16, 9) },
        { "unknown codec", withWord (20, 3) },
    };

    // The bytes go straight to the decoder without being packed again, so it has to notice the
    // damage itself and gets no help from the archive's checksums.
    for (const auto& [what, damaged] : cases)
        EXPECT_FALSE (PackedImageDecoding::decode (damaged.data(), damaged.size()).isValid()) << what;
}
