#pragma once

#include "KX_core/theme/ColourTable.h"

/** The core kit's colour table: value labels, settings windows, menu and the core editor base.
    Held through juce::SharedResourcePointer<KXColors>.

    Entry 38 is not a colour: it is the text height, as a fraction of the button height, with which
    the main menu's text buttons draw their captions (menuButtonTextHeightRatio); the colour slot
    of that entry stays transparent. */
struct KXColors : ColourTable<50>
{
    KXColors();

    static constexpr int menuButtonTextHeightEntry = 38;
    float menuButtonTextHeightRatio = 0.45f;
};

/** Colours of the pop-up windows: entry 0 the panel, 3-5 the pop-up text editor's text, background
    and selection, 7-9 the quit button pressed, hovered and idle, 10-14, 15-19 and 20-24 the three
    colour sets of the pop-up text button (active fill, normal fill, disabled fill, text, disabled
    text). */
struct PopupColors : ColourTable<27>
{
    PopupColors();
};

/** Colours of the metronome and of the pop-up wrapper's frame (entry 41). */
struct MetronomeColors : ColourTable<42>
{
    MetronomeColors();
};
