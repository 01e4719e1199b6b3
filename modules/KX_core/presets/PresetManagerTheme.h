#pragma once

#include "KX_core/theme/ColourTable.h"

#include <array>

namespace KX_Core::PresetManager
{
/** The preset bar's colours: 0 the pop-up window, 1-2 the quit button pressed and hovered,
    3-4 the name editor's background and selection, 5 the cross when active and the editor's
    text, 6 the cross at rest. Held through juce::SharedResourcePointer<Colors>. */
struct Colors : ColourTable<7>
{
    Colors();
};

/** The preset bar's fonts at JUCE's default height: 0 Montserrat Medium, 1 Montserrat Regular.
    Held through juce::SharedResourcePointer<Fonts>. */
struct Fonts
{
    Fonts();

    static constexpr int numEntries = 2;
    std::array<juce::Font, numEntries> entries;

    const juce::Font& operator[] (int index) const noexcept { return entries[(size_t) index]; }
};
} // namespace KX_Core::PresetManager
