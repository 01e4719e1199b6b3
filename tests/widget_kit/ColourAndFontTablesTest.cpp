/*
 * Pins chosen entries of the colour and font tables to literal values, so a shifted or edited row
 * fails. Colours are reached by table name through entryOf and compared as ARGB, and the product
 * scheme is also compared with the family scheme entry by entry. The font tests look through the
 * fonts at typeface, style, kerning and underline. Tables come as plain locals or through
 * juce::SharedResourcePointer, whose one instance lives as long as someone holds it.
 */
#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"

#include <gtest/gtest.h>

namespace
{
struct ColourCase
{
    const char* table;
    int entry;
    juce::uint32 argb;
};

// The SharedResourcePointer is a temporary, so a table may be built and torn down within one call;
// returning the Colour by value keeps the result valid after that. A name that matches none of the
// four comparisons falls through to MetronomeColors, so a misspelt table name is looked up there.
juce::Colour entryOf (const char* table, int entry)
{
    const juce::String name (table);

    if (name == "Colors")
        return juce::SharedResourcePointer<Colors>()->operator[] (entry);
    if (name == "TonewickColors")
        return juce::SharedResourcePointer<TonewickColors>()->operator[] (entry);
    if (name == "KXColors")
        return juce::SharedResourcePointer<KXColors>()->operator[] (entry);
    if (name == "PopupColors")
        return juce::SharedResourcePointer<PopupColors>()->operator[] (entry);
    return juce::SharedResourcePointer<MetronomeColors>()->operator[] (entry);
}
} // namespace

TEST (ColourTables, EntriesHoldTheirValues)
{
    const ColourCase cases[] = {
        { "Colors", 0, 0xFF121212 },        { "Colors", 4, 0xFF27282B },       { "Colors", 15, 0xFF373737 },
        { "Colors", 17, 0xFFA9A9A9 },       { "Colors", 62, 0xFFA22D28 },      { "Colors", 77, 0xFFA5A5A5 },
        { "Colors", 80, 0x00000000 },       { "Colors", 81, 0x4C000000 },      { "Colors", 83, 0xFFAAAAAA },
        { "TonewickColors", 4, 0xFF13100F }, { "TonewickColors", 15, 0xFF444444 }, { "TonewickColors", 17, 0xFF9E9E9E },
        { "TonewickColors", 77, 0xFFB4B4B4 }, { "TonewickColors", 81, 0x4C000000 },
        { "KXColors", 0, 0xFF000000 },      { "KXColors", 16, 0x4C000000 },    { "KXColors", 37, 0xFFF80D1B },
        { "KXColors", 39, 0xFFEF5350 },     { "KXColors", 49, 0xFF0A0A0A },
        { "PopupColors", 0, 0xFF27282B },   { "PopupColors", 21, 0xFFB01D1E }, { "PopupColors", 26, 0xFFF44336 },
        { "MetronomeColors", 0, 0xFFBEBEBE }, { "MetronomeColors", 41, 0xFF5E5E5E },
    };

    for (const auto& c : cases)
        EXPECT_EQ (entryOf (c.table, c.entry).getARGB(), c.argb) << c.table << " entry " << c.entry;
}

TEST (ColourTables, ProductSchemeDiffersFromTheFamilyOnlyInItsFourOverrides)
{
    const Colors family;
    const TonewickColors product;

    for (int i = 0; i < Colors::numEntries; ++i)
    {
        // Checked both ways: an entry outside these four that differs fails, and so does one of
        // the four that has become equal to the family's.
        const bool overridden = i == 4 || i == 15 || i == 17 || i == 77;
        EXPECT_EQ (family[i] != product[i], overridden) << "entry " << i;
    }
}

TEST (ColourTables, ThirtyPercentBlackRoundsToAlpha76)
{
    // 0.3 x 255 = 76.5, and both tables hold 76 (0x4C), not 77.
    EXPECT_EQ (Colors()[81].getAlpha(), 0x4C);
    EXPECT_EQ (KXColors()[16].getAlpha(), 0x4C);
}

TEST (ColourTables, MenuButtonTextHeightIsAFloatEntry)
{
    const KXColors colours;
    // Entry 38 stands for a ratio, so its value is read from a float member and not as a colour.
    EXPECT_EQ (KXColors::menuButtonTextHeightEntry, 38);
    EXPECT_FLOAT_EQ (colours.menuButtonTextHeightRatio, 0.45f);
}

TEST (ColourTables, SharedInstanceIsRebuiltAfterTheLastHolderGoes)
{
    const TonewickColors* first = nullptr;
    {
        // Both holders go out of scope with this block, which drops the count to zero and destroys
        // the table, so c below has to build a new one.
        juce::SharedResourcePointer<TonewickColors> a, b;
        EXPECT_EQ (&*a, &*b);
        first = &*a;
        EXPECT_EQ (a->operator[] (4).getARGB(), 0xFF13100Fu);
    }
    juce::SharedResourcePointer<TonewickColors> c;
    EXPECT_EQ (c->operator[] (4).getARGB(), 0xFF13100Fu);
    // A count of 1 means that c is the sole holder; a table still held elsewhere in the process
    // would raise it.
    EXPECT_EQ (c.getReferenceCount(), 1);
    (void) first;
}

TEST (FontTables, EntriesUseTheShippedTypefacesWithTheirModifications)
{
    // Held for the whole test, which keeps the table alive while font refers into it.
    juce::SharedResourcePointer<Fonts> fonts;

    const struct
    {
        int entry;
        const char* family;
        const char* style;
        float kerning;
        bool underlined;
    } cases[] = {
        { 0, "Montserrat", "Bold", 0.0f, false },   { 1, "Montserrat", "Medium", 0.0f, false },
        { 2, "Montserrat", "Regular", 0.0f, false }, { 3, "Montserrat", "Light", 0.0f, false },
        { 5, "Montserrat", "Light", 0.0f, true },    { 6, "Montserrat", "Bold", 0.4f, false },
        { 7, "Montserrat", "Regular", 0.4f, false }, { 11, "Montserrat", "Light", 0.1f, false },
        { 14, "Montserrat", "Light", 0.05f, false },
    };

    for (const auto& c : cases)
    {
        const auto& font = (*fonts)[c.entry];
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << "entry " << c.entry;
        EXPECT_TRUE (typeface->getName().startsWith (c.family)) << "entry " << c.entry << ": " << typeface->getName();
        EXPECT_TRUE (typeface->getStyle().containsIgnoreCase (c.style)) << "entry " << c.entry << ": " << typeface->getStyle();
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning) << "entry " << c.entry;
        EXPECT_EQ (font.isUnderlined(), c.underlined) << "entry " << c.entry;
    }

    ASSERT_NE ((*fonts)[4].getTypefacePtr(), nullptr);
    EXPECT_FALSE ((*fonts)[4].getTypefacePtr()->getName().startsWith ("Montserrat"));
}

TEST (FontTables, CoreAndPopupFontsUseTheShippedTypefaces)
{
    const KXFonts kx;
    const PopupFonts popup;

    EXPECT_TRUE (kx[1].getTypefacePtr()->getStyle().containsIgnoreCase ("Medium"));
    EXPECT_TRUE (kx[4].isUnderlined());
    EXPECT_FALSE (kx[5].isUnderlined());
    EXPECT_TRUE (kx[5].getTypefacePtr()->getStyle().containsIgnoreCase ("Light"));
    EXPECT_TRUE (popup[0].getTypefacePtr()->getStyle().containsIgnoreCase ("Light"));
    EXPECT_TRUE (popup[1].getTypefacePtr()->getStyle().containsIgnoreCase ("Medium"));
}
