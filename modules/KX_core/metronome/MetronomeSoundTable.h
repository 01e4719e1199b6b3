#pragma once

#include <array>
#include <cstddef>

/** Encoded audio-file bytes of one metronome sound (WAV), for example a compiled-in resource.
    The bytes are only read while the metronome is constructed; nothing keeps the pointer. */
struct MetronomeSoundData
{
    const void* data = nullptr;
    std::size_t size = 0;
};

/** One choosable sound: the plain click and the click of an accented beat. */
struct MetronomeSoundPair
{
    MetronomeSoundData click;
    MetronomeSoundData accent;
};

/** The three sound pairs the user switches between, by index. An entry left empty plays
    nothing. */
using MetronomeSoundTable = std::array<MetronomeSoundPair, 3>;

/** A lookup of compiled-in resources by name, of the shape of BinaryData::getNamedResource:
    returns the bytes and sets size, or returns nullptr for an unknown name. */
using NamedResourceLookup = const char* (*) (const char* resourceName, int& size);

/** The table of the compiled-in click sounds: pair n (1 to 3) is "Metronome<n>_click_wav" and
    "Metronome<n>_accent_wav". A name the lookup does not know leaves its entry empty. */
MetronomeSoundTable makeMetronomeSoundTable (NamedResourceLookup lookup);
