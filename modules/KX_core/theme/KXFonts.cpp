/*
 * Builds the font tables from typefaces compiled into the program. A resource name is turned into
 * its bytes, the singleton table makes or finds the typeface for their address, and a font is put
 * on it. The tables fill their entries in order, so the order of the initialisers is the entry
 * numbering.
 */
#include "KX_core/theme/KXFonts.h"

#include "KX_core/assets/RawData.h"
#include "KX_core/theme/EmbeddedTypeface.h"

#include <map>
#include <mutex>

namespace
{
/** The typefaces made so far, one per compiled-in resource (by its bytes' address), so that every
    font table shares its glyphs; released when JUCE shuts down. */
class EmbeddedTypefaceTable : private juce::DeletedAtShutdown
{
public:
    // Clears the singleton's pointer, so that a later getInstance() does not return the deleted
    // table.
    ~EmbeddedTypefaceTable() override { clearSingletonInstance(); }

    juce::Typeface::Ptr get (const char* data, int size)
    {
        const std::scoped_lock guard (lock);
        // Adds a null entry for a new address. If the typeface cannot be made the entry stays
        // null, and the next call tries again. The lock is held throughout, so one resource is
        // never loaded twice at once.
        auto& typeface = typefaces[data];

        if (typeface == nullptr)
            typeface = EmbeddedTypeface::create (data, (size_t) size);

        return typeface;
    }

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaceTable, false)

private:
    std::mutex lock;
    std::map<const char*, juce::Typeface::Ptr> typefaces;
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaceTable)
} // namespace

juce::Typeface::Ptr createTypefaceFromResource (const char* resourceIdentifier)
{
    const RawData resource (resourceIdentifier);

    if (resource.data == nullptr || resource.size <= 0)
        return nullptr;

    return EmbeddedTypefaceTable::getInstance()->get (resource.data, resource.size);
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
// Works on its own copy of the font, so the underline does not reach other entries on the same
// typeface.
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
