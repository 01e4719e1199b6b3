#include "KX_core/theme/KXFonts.h"

#include "KX_core/assets/RawData.h"

juce::Typeface::Ptr createTypefaceFromResource (const char* resourceIdentifier)
{
    const RawData resource (resourceIdentifier);

    if (resource.data == nullptr || resource.size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
}

juce::Font createFontFromResource (const char* resourceIdentifier)
{
    if (auto typeface = createTypefaceFromResource (resourceIdentifier))
        return juce::Font (typeface);

    jassertfalse; // a typeface of the resource table is missing
    return {};
}

namespace
{
juce::Font underlined (juce::Font font)
{
    font.setUnderline (true);
    return font;
}
} // namespace

KXFonts::KXFonts()
    : entries { createFontFromResource ("Montserrat_Bold_ttf"),
                createFontFromResource ("Montserrat_Medium_ttf"),
                createFontFromResource ("Montserrat_Regular_ttf"),
                createFontFromResource ("Montserrat_Light_ttf"),
                underlined (createFontFromResource ("Montserrat_Light_ttf")),
                createFontFromResource ("Montserrat_Light_ttf") }
{
}

PopupFonts::PopupFonts()
    : entries { createFontFromResource ("Montserrat_Light_ttf"),
                createFontFromResource ("Montserrat_Medium_ttf") }
{
}
