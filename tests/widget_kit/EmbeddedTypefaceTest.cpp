/*
 * Compares the typeface built from embedded font bytes with the one JUCE builds from the same
 * bytes. RawData finds a resource by its identifier, EmbeddedTypeface::create turns data and size
 * into a typeface or returns null, and createTypefaceFromResource goes from the identifier to a
 * shared typeface. The tests cover equal metrics and pixels, the refusal of bytes that are no
 * font, and that sharing.
 */
#include "KX_core/assets/RawData.h"
#include "KX_core/theme/EmbeddedTypeface.h"
#include "KX_core/theme/KXFonts.h"

#include <gtest/gtest.h>

namespace
{
const char* const shippedTypefaces[] = { "Montserrat_Bold_ttf", "Montserrat_Medium_ttf", "Montserrat_Regular_ttf",
                                         "Montserrat_Light_ttf", "tuner_digital_font_ttf" };

// Draws white text on a cleared image, so alpha above zero marks a touched pixel. Ellipses are
// off, so text too long for the width is cut at the image edge and not shortened.
juce::Image textImage (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 420, 60, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}
} // namespace

// The typeface reads the same outlines, advances and kerning as JUCE's own memory typeface, so
// every text of the interface draws pixel for pixel as before.
TEST (EmbeddedTypeface, DrawsAndMeasuresLikeJucesOwnTypeface)
{
    // Pairs such as AV, Wa and To are commonly kerned, and fi and ff may form ligatures, so a
    // typeface that only added up advances could come out with a different width.
    const juce::String text ("AVATAR Wave 0.257 dB -12.5 Hz \"Tonewick\" fi ff ToWa");

    for (const auto* identifier : shippedTypefaces)
    {
        const RawData resource (identifier);
        ASSERT_NE (resource.data, nullptr) << identifier;

        const auto ours = EmbeddedTypeface::create (resource.data, (size_t) resource.size);
        const auto juces = juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
        ASSERT_NE (ours, nullptr) << identifier;

        EXPECT_EQ (ours->getName(), juces->getName()) << identifier;
        EXPECT_EQ (ours->getStyle(), juces->getStyle()) << identifier;
        EXPECT_FLOAT_EQ (ours->getAscent(), juces->getAscent()) << identifier;
        EXPECT_FLOAT_EQ (ours->getStringWidth (text), juces->getStringWidth (text)) << identifier;

        for (const auto height : { 11.0f, 23.5f })
        {
            const auto a = textImage (juce::Font (ours).withHeight (height), text);
            const auto b = textImage (juce::Font (juces).withHeight (height), text);
            // Two blank images would also have no differing pixels, so lit has to pass 200 to show
            // that text was drawn.
            int differing = 0, lit = 0;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                {
                    differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
                    lit += a.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
                }
            EXPECT_EQ (differing, 0) << identifier << " at " << height;
            EXPECT_GT (lit, 200) << identifier << " at " << height;
        }
    }
}

TEST (EmbeddedTypeface, RefusesBytesThatAreNoFont)
{
    const char notAFont[] = "certainly not a TrueType file, only text";
    const RawData image ("MainMenu_Icon_png");

    EXPECT_EQ (EmbeddedTypeface::create (nullptr, 100), nullptr);
    EXPECT_EQ (EmbeddedTypeface::create (notAFont, 0), nullptr);
    EXPECT_EQ (EmbeddedTypeface::create (notAFont, sizeof (notAFont)), nullptr);
    // The PNG must be found, or the next check would only repeat the null case.
    ASSERT_NE (image.data, nullptr);
    EXPECT_EQ (EmbeddedTypeface::create (image.data, (size_t) image.size), nullptr);

    // A font cut short keeps its header but loses its tables.
    const RawData font ("Montserrat_Light_ttf");
    // An sfnt header takes 12 bytes and each table record 16, so 64 bytes hold three whole records
    // and none of the tables they point at.
    EXPECT_EQ (EmbeddedTypeface::create (font.data, 64), nullptr);
}

TEST (EmbeddedTypeface, EveryFontTableSharesOneTypefacePerResource)
{
    const auto first = createTypefaceFromResource ("Montserrat_Light_ttf");
    const auto again = createTypefaceFromResource ("Montserrat_Light_ttf");
    const auto other = createTypefaceFromResource ("Montserrat_Bold_ttf");

    ASSERT_NE (first, nullptr);
    // Addresses are compared, not names: one resource has to give one object, also when it is
    // reached through the two font tables below.
    EXPECT_EQ (first.get(), again.get());
    EXPECT_NE (first.get(), other.get());
    EXPECT_EQ ((*juce::SharedResourcePointer<KXFonts>())[3].getTypefacePtr().get(), first.get());
    EXPECT_EQ ((*juce::SharedResourcePointer<PopupFonts>())[0].getTypefacePtr().get(), first.get());
    // An unknown identifier gives null, not a substitute font.
    EXPECT_EQ (createTypefaceFromResource ("no_such_font_ttf"), nullptr);
}
