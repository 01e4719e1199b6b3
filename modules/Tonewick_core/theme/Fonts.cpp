/*
 * Builds the family's font table once, in the constructor, from compiled-in typefaces. Widgets
 * pick fonts by position, so the order of the initialiser list is the contract: inserting or
 * swapping an entry changes the font behind each later number.
 */
#include "Tonewick_core/theme/Fonts.h"

#include "KX_core/theme/KXFonts.h"

namespace
{
// Works on its own copy of the font, so the plain entry made from the same typeface stays without
// underline.
juce::Font underlined (juce::Font font)
{
    font.setUnderline (true);
    return font;
}

juce::Font kerned (juce::Font font, float extraKerning)
{
    font.setExtraKerningFactor (extraKerning);
    return font;
}

constexpr const char* bold = "Montserrat_Bold_ttf";
constexpr const char* medium = "Montserrat_Medium_ttf";
constexpr const char* regular = "Montserrat_Regular_ttf";
constexpr const char* light = "Montserrat_Light_ttf";
constexpr const char* tunerDigital = "tuner_digital_font_ttf";
} // namespace

// From entry 6 on, the index is 6 + 3 * kerning step + weight: step 1 (0.1) and weight 1 (regular)
// give entry 10.
Fonts::Fonts()
    : entries { createFontFromResource (bold),
                createFontFromResource (medium),
                createFontFromResource (regular),
                createFontFromResource (light),
                createFontFromResource (tunerDigital),
                underlined (createFontFromResource (light)),
                kerned (createFontFromResource (bold), 0.4f),
                kerned (createFontFromResource (regular), 0.4f),
                kerned (createFontFromResource (light), 0.4f),
                kerned (createFontFromResource (bold), 0.1f),
                kerned (createFontFromResource (regular), 0.1f),
                kerned (createFontFromResource (light), 0.1f),
                kerned (createFontFromResource (bold), 0.05f),
                kerned (createFontFromResource (regular), 0.05f),
                kerned (createFontFromResource (light), 0.05f) }
{
}
