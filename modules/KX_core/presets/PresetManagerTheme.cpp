/*
 * Fills the seven colours and loads the two fonts in the index order that the preset bar's
 * painting code relies on.
 */
#include "KX_core/presets/PresetManagerTheme.h"

#include "KX_core/theme/KXFonts.h"

namespace KX_Core::PresetManager
{
Colors::Colors()
{
    fillFrom ({ 0xFF28282C, 0xFF464646, 0xFF373737, 0xFF373737, 0xFF464646, 0xFFC8C8C8, 0xFF969696 });
}

Fonts::Fonts()
    : entries { createFontFromResource ("Montserrat_Medium_ttf"), createFontFromResource ("Montserrat_Regular_ttf") }
{
}
} // namespace KX_Core::PresetManager
