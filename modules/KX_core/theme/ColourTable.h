#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <initializer_list>

/** A fixed-size table of colours addressed by entry number (from 0). The kit's colour tables are
    built on it so that widgets name a colour by its entry, and so that an editor can hand every
    widget one shared table. */
template <size_t NumEntries>
struct ColourTable
{
    static constexpr int numEntries = (int) NumEntries;

    std::array<juce::Colour, NumEntries> entries {};

    juce::Colour& operator[] (int index) noexcept { return entries[(size_t) index]; }
    const juce::Colour& operator[] (int index) const noexcept { return entries[(size_t) index]; }

protected:
    /** Fills the table in entry order from AARRGGBB values. */
    void fillFrom (std::initializer_list<std::uint32_t> argbValues)
    {
        jassert (argbValues.size() == NumEntries);
        size_t index = 0;

        for (auto argb : argbValues)
            if (index < NumEntries)
                entries[index++] = juce::Colour (argb);
    }
};

/** Opaque black with the given alpha, rounded the way juce::Colour::withAlpha rounds it
    (0.3 gives 76, hexadecimal 4C). */
inline juce::Colour blackWithAlpha (float alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}
