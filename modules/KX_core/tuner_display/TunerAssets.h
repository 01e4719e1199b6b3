#pragma once

#include "KX_core/names/ComponentNameEntry.h"
#include "KX_core/theme/ColourTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Asset-set tag of the tuner's images, appended to a key to make its image-cache key. */
inline constexpr const char* tunerAssetsTag = "@kx_core_tuner_assets";

/** A compiled-in tuner image by key ("TunerBackground", "TunerArrow", "TunerMuteButton",
    "up_normal" ...). Decoded once and kept in juce::ImageCache; an unknown key returns an
    invalid image. */
juce::Image getTunerImageFromAssets (const juce::String& key);

/** The note-name image of index 0 (E) to 11 (D#). */
juce::Image getTunerNoteImageFromAssets (int index);

/** The four-frame strip of lamp 0 (-50 cents) to 20 (+50 cents). */
juce::Image getTunerDiodeImageFromAssets (int index);

/** One call per tuner image, each decoding it into the image cache (any thread); holding the
    images keeps them there until the tuner is built. */
std::vector<std::function<juce::Image()>> tunerImageDecodes();

/** The tuner's colours: value-label text, pitch-editor text, its highlighted text, its highlight. */
struct TunerColors : ColourTable<4>
{
    TunerColors();
};

/** The tuner's digital typeface. */
struct TunerFonts
{
    TunerFonts();
    std::array<juce::Font, 1> entries;
    juce::Font& operator[] (int index) noexcept { return entries[(size_t) index]; }
};

/** Accessibility texts of the tuner's controls. */
struct TunerComponentNames
{
    enum Entry
    {
        mute,
        pitch,
        tuner
    };

    TunerComponentNames();
    const ComponentNameEntry& operator[] (int index) const noexcept { return entries[(size_t) index]; }
    std::array<ComponentNameEntry, 3> entries;
};
