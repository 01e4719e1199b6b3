#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The product family's fonts on the compiled-in typefaces (15 entries):
    0 Montserrat Bold, 1 Medium, 2 Regular, 3 Light, 4 the tuner's digital face, 5 Light underlined,
    6-8 Bold, Regular, Light with extra kerning 0.4, 9-11 the same with 0.1, 12-14 with 0.05.
    Held through juce::SharedResourcePointer<Fonts>. */
struct Fonts
{
    Fonts();

    static constexpr int numEntries = 15;
    std::array<juce::Font, numEntries> entries;

    const juce::Font& operator[] (int index) const noexcept { return entries[(size_t) index]; }
};
