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
