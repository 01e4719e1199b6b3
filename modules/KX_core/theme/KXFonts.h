#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** A typeface made from a compiled-in TrueType resource (exact identifier, as Montserrat_Light_ttf);
    null when the resource is absent or does not load. Calls for the same resource share one typeface,
    which never lists the system's fonts. */
juce::Typeface::Ptr createTypefaceFromResource (const char* resourceIdentifier);

/** A font on the compiled-in typeface, at JUCE's default height; users set the height they need
    with withHeight when they draw. A missing resource gives JUCE's default font, so a damaged table
    never takes the interface down (the build checks that the typefaces are there). */
juce::Font createFontFromResource (const char* resourceIdentifier);

/** The core kit's fonts: 0 Montserrat Bold, 1 Medium, 2 Regular, 3 Light, 4 Light underlined,
    5 Light. Held through juce::SharedResourcePointer<KXFonts>. */
struct KXFonts
{
    KXFonts();

    static constexpr int numEntries = 6;
    std::array<juce::Font, numEntries> entries;

    const juce::Font& operator[] (int index) const noexcept { return entries[(size_t) index]; }
};

/** The pop-up windows' fonts: 0 Montserrat Light, 1 Montserrat Medium. */
struct PopupFonts
{
    PopupFonts();

    static constexpr int numEntries = 2;
    std::array<juce::Font, numEntries> entries;

    const juce::Font& operator[] (int index) const noexcept { return entries[(size_t) index]; }
};
