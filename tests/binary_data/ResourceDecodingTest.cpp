/*
 * Decodes the embedded pictures, icons, sounds, typefaces and model files with JUCE's readers and
 * compares what comes out with stated sizes, formats and measured properties. Some tests gather
 * their resources by file extension from the generated table, others ask for them by identifier;
 * the bytes then go in place to the matching decoder. Impulse responses are measured further once
 * decoded, by energy shares, correlation and decay. The expected counts and tables are kept here
 * by hand, so a change to those resources needs one here as well.
 */
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <memory>

namespace
{
// Describes one embedded resource without owning it: data points into the compiled-in array, so
// copies are cheap and stay valid for the whole run.
struct Resource
{
    juce::String identifier;
    juce::String fileName;
    const char* data = nullptr;
    int size = 0;

    // Taken from the original file name, because the identifier has its dot turned into an
    // underscore: info.png against info_png.
    juce::String extension() const { return fileName.fromLastOccurrenceOf (".", false, false); }
};

// Reads the two generated lists by the same index, so identifier and file name belong together,
// and lets getNamedResource fill in the size through its second argument. The comparison is exact,
// so asking for png does not find a file ending in PNG.
juce::Array<Resource> resourcesOfKind (const juce::String& extension)
{
    juce::Array<Resource> found;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        Resource r { BinaryData::namedResourceList[i], BinaryData::originalFilenames[i] };
        r.data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], r.size);

        if (r.extension() == extension)
            found.add (r);
    }

    return found;
}

juce::Image decode (const Resource& r)
{
    return juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
}

std::unique_ptr<juce::AudioFormatReader> openWav (const char* data, int size)
{
    juce::WavAudioFormat wav;
    // The stream reads the bytes in place (false means no copy), so they must outlive the reader,
    // as the embedded arrays do. The final true deletes the stream if the bytes cannot be opened
    // as WAV, and the result is then null; on success the reader owns the stream.
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
}

juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, (int) reader.lengthInSamples);
    // Integer samples come out as floats scaled to the range -1 to 1, so the 16-, 24- and 32-bit
    // files can be judged by the same thresholds.
    reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Fraction of a response's energy below a frequency.
double energyFractionBelow (const juce::AudioBuffer<float>& response, double sampleRate, double frequency)
{
    constexpr int order = 16;
    juce::dsp::FFT fft (order);
    // The transform needs room for twice its 65,536 points. A shorter response is padded with
    // zeros, so one of 8,192 frames fills an eighth of the input; a longer one would be cut. The
    // first channel alone is measured.
    std::vector<float> bins (2 << order, 0.0f);
    std::copy_n (response.getReadPointer (0), std::min (response.getNumSamples(), 1 << order), bins.begin());
    fft.performFrequencyOnlyForwardTransform (bins.data());

    double below = 0.0, total = 0.0;

    // Bin 0, the constant offset, is left out, and so is everything from half the sample rate up.
    // Bin k lies at k * rate / 65,536 Hz: at 48 kHz the bins are about 0.73 Hz apart, so "below 40
    // Hz" means bins 1 to 54.
    for (int k = 1; k < (1 << order) / 2; ++k)
    {
        const double energy = (double) bins[(size_t) k] * bins[(size_t) k];
        total += energy;

        if (k * sampleRate / (1 << order) < frequency)
            below += energy;
    }

    // A silent response would give 0 / 0, a NaN, which fails the comparisons made with it.
    return below / total;
}
} // namespace

TEST (ResourceDecoding, EveryBitmapDecodesAtItsStatedSize)
{
    // Sizes the widgets rely on; lamp strips and the mute button stack their frames vertically.
    const std::map<juce::String, std::pair<int, int>> stated {
        { "Settings_Logo_png", { 433, 471 } }, { "MainMenu_Icon_png", { 981, 982 } },
        { "FaderHandle_png", { 52, 52 } }, { "FaderHandle_hover_png", { 52, 52 } },
        { "PowerSwitchOff_png", { 99, 92 } }, { "PowerSwitchOn_png", { 99, 92 } },
        { "SettingsOff_png", { 99, 92 } }, { "SettingsHover_png", { 99, 92 } },
        { "Switch1_Down_png", { 166, 234 } }, { "Switch1_Up_png", { 166, 234 } },
        { "info_png", { 144, 144 } }, { "folder_png", { 144, 144 } },
        { "Icon_OSX_1024_png", { 1024, 1024 } }, { "Icon_OSX_512_png", { 512, 512 } },
        { "Icon_Win_1024_jpg", { 1024, 1024 } }, { "Icon_Win_128_jpg", { 128, 128 } },
        { "Arrow_red_56x64_png", { 56, 64 } }, { "Delete_button_51x51_png", { 51, 51 } },
        { "Dropdown_arrow_24x18_png", { 24, 18 } }, { "Updown_arrow_24x18_png", { 24, 18 } },
        { "Mute_button_198x77px_png", { 198, 154 } }, { "Led_0_104x56px_png", { 104, 224 } },
        { "Led_n10_100x77px_png", { 100, 308 } }, { "Led_7_105x68px_png", { 105, 272 } },
        { "finetune_up_normal_png", { 22, 22 } }, { "finetune_down_down_png", { 22, 22 } },
        { "tuner_bg_jpg", { 2277, 620 } },
    };

    // Counts the table rows that met a resource, so that a row whose identifier matches nothing is
    // noticed at the end instead of passing unseen.
    int checkedSizes = 0;

    for (const auto* extension : { "png", "jpg" })
    {
        for (const auto& r : resourcesOfKind (extension))
        {
            const auto image = decode (r);
            ASSERT_TRUE (image.isValid()) << r.fileName;

            if (r.identifier.startsWith ("CAB_"))
                EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (88, 82)) << r.fileName;

            // Picks the short names that begin with A to G, such as A_png. The length limit keeps
            // out names like FaderHandle_png (15 characters) and Arrow_red_56x64_png (19), and the
            // last condition keeps out the CAB pictures, which have a size of their own.
            if (r.identifier.length() <= 11 && r.identifier.endsWith ("_png") && juce::String ("ABCDEFG").containsChar (r.identifier[0])
                && ! r.identifier.startsWith ("CAB"))
                EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (160, 108)) << r.fileName;

            // Every lamp strip: four frames of the size in its name.
            if (r.identifier.startsWith ("Led_"))
            {
                // Led_n10_100x77px_png loses its text up to the second underscore, leaving
                // 100x77px_png, then everything from px on, leaving 100x77. The strip must then be
                // 100 wide and 4 * 77 = 308 high.
                const auto size = r.identifier.fromFirstOccurrenceOf ("_", false, false).fromFirstOccurrenceOf ("_", false, false)
                                      .upToFirstOccurrenceOf ("px", false, false);
                EXPECT_EQ (image.getWidth(), size.upToFirstOccurrenceOf ("x", false, false).getIntValue()) << r.fileName;
                EXPECT_EQ (image.getHeight(), 4 * size.fromFirstOccurrenceOf ("x", false, false).getIntValue()) << r.fileName;
            }

            if (const auto it = stated.find (r.identifier); it != stated.end())
            {
                EXPECT_EQ (image.getWidth(), it->second.first) << r.fileName;
                EXPECT_EQ (image.getHeight(), it->second.second) << r.fileName;
                ++checkedSizes;
            }
        }
    }

    EXPECT_EQ (checkedSizes, (int) stated.size());
    EXPECT_EQ (resourcesOfKind ("png").size(), 101);
    EXPECT_EQ (resourcesOfKind ("jpg").size(), 3);
}

TEST (ResourceDecoding, EverySvgParsesIntoAVisibleDrawable)
{
    const auto svgs = resourcesOfKind ("svg");
    EXPECT_EQ (svgs.size(), 50);

    for (const auto& r : svgs)
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (r.data, r.size));
        ASSERT_NE (xml, nullptr) << r.fileName;
        EXPECT_TRUE (xml->hasTagName ("svg")) << r.fileName;

        const auto drawable = juce::Drawable::createFromImageData (r.data, (size_t) r.size);
        ASSERT_NE (drawable, nullptr) << r.fileName;
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << r.fileName;

        // Drawn onto a bitmap, the icon leaves visible pixels.
        juce::Image canvas (juce::Image::ARGB, 64, 64, true);
        {
            // The inner block ends the graphics context, so any drawing it still holds is finished
            // before the pixels are read.
            juce::Graphics g (canvas);
            drawable->drawWithin (g, canvas.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        // Counts pixels with any alpha above zero, half-transparent edges included. More than 40
        // of the 4,096 is about one percent, enough to tell a drawn icon from an empty canvas.
        int opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                opaque += canvas.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT (opaque, 40) << r.fileName;
    }

    // The metronome icons are 75 x 75.
    for (const auto* name : { "note_quarter_svg", "sound_2_button_svg", "volume_button_on_svg", "button_hover_svg" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("width"), 75) << name;
        EXPECT_EQ (xml->getIntAttribute ("height"), 75) << name;
    }
}

TEST (ResourceDecoding, SoundsHaveTheirFormats)
{
    struct Expected
    {
        const char* name;
        int channels, bits;
        bool isFloat;
        double rate;
        // Length per channel: 9,974 frames at 44.1 kHz last about 0.23 s, and 100,800 at 96 kHz
        // last 1.05 s.
        juce::int64 frames;
    };

    const Expected table[] = {
        { "Metronome1_click_wav", 1, 16, false, 44100, 9974 },   { "Metronome1_accent_wav", 1, 16, false, 44100, 9974 },
        { "Metronome2_click_wav", 1, 16, false, 44100, 9974 },   { "Metronome2_accent_wav", 1, 16, false, 44100, 9974 },
        { "Metronome3_click_wav", 1, 16, false, 44100, 9974 },   { "Metronome3_accent_wav", 1, 16, false, 44100, 9974 },
        { "Amb_Ribbonet_EQv2_IR_wav", 2, 32, true, 96000, 100800 },
        { "Gemel_Alt_Cab_wav", 1, 24, false, 48000, 8192 },
        { "Gemel_IR_v4_EQv3_BigCab_wav", 1, 24, false, 96000, 19200 },
        { "Gemel_IR_v5_EQv2_MatchedCab_wav", 1, 32, true, 96000, 19200 },
    };

    for (const auto& e : table)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (e.name, size);
        ASSERT_NE (data, nullptr) << e.name;
        const auto reader = openWav (data, size);
        ASSERT_NE (reader, nullptr) << e.name;

        EXPECT_EQ ((int) reader->numChannels, e.channels) << e.name;
        EXPECT_EQ ((int) reader->bitsPerSample, e.bits) << e.name;
        EXPECT_EQ (reader->usesFloatingPointData, e.isFloat) << e.name;
        EXPECT_EQ (reader->sampleRate, e.rate) << e.name;
        EXPECT_EQ (reader->lengthInSamples, e.frames) << e.name;

        const auto samples = readAll (*reader);
        const auto peak = samples.getMagnitude (0, samples.getNumSamples());
        EXPECT_GT (peak, 0.25f) << e.name;
        EXPECT_LE (peak, 1.0f) << e.name;

        // Every sound dies away: its last tenth is at least 40 dB below its peak.
        const int tail = samples.getNumSamples() / 10;
        // A factor of 0.01 in amplitude is 40 dB. For a sound of 9,974 frames the tail is the last
        // 997, and the loudest channel decides.
        EXPECT_LT (samples.getMagnitude (samples.getNumSamples() - tail, tail), peak * 0.01f) << e.name;
    }
}

TEST (ResourceDecoding, CabinetsAreBandLimitedAndTheBigOneHasMoreLowEnd)
{
    std::map<juce::String, double> lowShare;

    for (const auto* name : { "Gemel_IR_v5_EQv2_MatchedCab_wav", "Gemel_Alt_Cab_wav", "Gemel_IR_v4_EQv3_BigCab_wav" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        const auto reader = openWav (data, size);
        ASSERT_NE (reader, nullptr) << name;
        const auto response = readAll (*reader);

        // A guitar speaker: next to nothing below 40 Hz or above 8 kHz.
        EXPECT_LT (energyFractionBelow (response, reader->sampleRate, 40.0), 0.01) << name;
        EXPECT_GT (energyFractionBelow (response, reader->sampleRate, 8000.0), 0.995) << name;
        // A share of the response's own energy does not depend on how loud the file is, so the
        // cabinets can be compared with each other directly.
        lowShare[name] = energyFractionBelow (response, reader->sampleRate, 200.0);
    }

    // The loop has filled these entries, since a failed assertion in it would have left the test.
    // For a misspelt name operator[] would quietly add a share of 0.
    EXPECT_GT (lowShare["Gemel_IR_v4_EQv3_BigCab_wav"], 1.5 * lowShare["Gemel_IR_v5_EQv2_MatchedCab_wav"]);
    EXPECT_GT (lowShare["Gemel_IR_v5_EQv2_MatchedCab_wav"], lowShare["Gemel_Alt_Cab_wav"]);
}

TEST (ResourceDecoding, RoomChannelsAreDecorrelated)
{
    const auto reader = openWav (BinaryData::Amb_Ribbonet_EQv2_IR_wav, BinaryData::Amb_Ribbonet_EQv2_IR_wavSize);
    ASSERT_NE (reader, nullptr);
    const auto room = readAll (*reader);

    // Correlation of the two tails after the early reflections (from 100 ms on).
    const int start = (int) (0.1 * reader->sampleRate);
    double lr = 0.0, ll = 0.0, rr = 0.0;

    for (int i = start; i < room.getNumSamples(); ++i)
    {
        // Sums for the normalised correlation at zero delay: lr / sqrt (ll * rr) is 1 for
        // identical channels, -1 for inverted ones and near 0 for unrelated ones. Channel 1 is
        // read here, so the file must be stereo.
        const double l = room.getSample (0, i), r = room.getSample (1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }

    EXPECT_LT (std::abs (lr / std::sqrt (ll * rr)), 0.2);

    // The tail decays: the energy of the last 100 ms is far below that of the first.
    const int window = (int) (0.1 * reader->sampleRate);
    // At 96 kHz the window is 9,600 frames, so frames 0 to 9,599 are set against 91,200 to
    // 100,799, both on the first channel. An RMS ratio of 0.01 is 40 dB.
    const auto early = room.getRMSLevel (0, 0, window);
    const auto late = room.getRMSLevel (0, room.getNumSamples() - window, window);
    EXPECT_LT (late, early * 0.01f);
}

TEST (ResourceDecoding, TypefacesLoadWithTheirFamilies)
{
    // Family and style as the typeface reports them.
    const std::map<juce::String, std::pair<juce::String, juce::String>> families {
        { "Montserrat_Bold_ttf", { "Montserrat", "Bold" } },       { "Montserrat_Light_ttf", { "Montserrat", "Light" } },
        { "Montserrat_Medium_ttf", { "Montserrat", "Medium" } },   { "Montserrat_Regular_ttf", { "Montserrat", "Regular" } },
        { "NotoMusic_Regular_ttf", { "Noto Music", "Regular" } }, { "tuner_digital_font_ttf", { "DSEG7 Classic", "Regular" } },
    };

    const auto fonts = resourcesOfKind ("ttf");
    EXPECT_EQ (fonts.size(), 6);

    for (const auto& r : fonts)
    {
        const auto typeface = juce::Typeface::createSystemTypefaceFor (r.data, (size_t) r.size);
        ASSERT_NE (typeface, nullptr) << r.fileName;
        // at() throws for an identifier missing from the map, so a new typeface needs a row there
        // as well as a new count.
        EXPECT_EQ (typeface->getName(), families.at (r.identifier).first) << r.fileName;
        EXPECT_EQ (typeface->getStyle(), families.at (r.identifier).second) << r.fileName;

        // Glyphs that the product draws with it.
        const auto text = r.identifier.startsWith ("NotoMusic") ? juce::String::charToString ((juce::juce_wchar) 0x1d15f)
                                                                : juce::String ("4");
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (text, glyphs, offsets);
        // One character must give exactly one glyph before glyphs[0] is read. The outline is then
        // checked too, because a glyph number alone does not prove that the font has a shape to
        // draw.
        ASSERT_EQ (glyphs.size(), 1) << r.fileName;
        juce::Path outline;
        typeface->getOutlineForGlyph (glyphs[0], outline);
        EXPECT_FALSE (outline.isEmpty()) << r.fileName;
    }
}

TEST (ResourceDecoding, ModelFilesAreJsonObjects)
{
    for (const auto& r : resourcesOfKind ("json"))
    {
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (r.data, r.size));
        // Text that does not parse gives a void value, and an array or a bare number is no object
        // either, so these fail here.
        EXPECT_TRUE (parsed.isObject()) << r.fileName;
    }
}
