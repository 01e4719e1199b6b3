#pragma once

// Synthetic electric-guitar DI for training the amplifier and pedal models: plucked strings
// with stiff-string inharmonicity and frequency-dependent decay, single-note lines, strummed
// chords, palm-muted riffs, bends with vibrato and pick noise, phrases played from very soft
// to hard, seen through a magnetic pickup's resonance. Seeded: one seed, one performance.

#include <cstdint>
#include <vector>

namespace tonewick::circuits
{
struct GuitarDiSettings
{
    double sampleRate = 96000.0;
    double seconds = 30.0;
    uint32_t seed = 1;
    float peakLevel = 0.8f; // the hardest playing of the take peaks here
};

enum class GuitarPhrase
{
    mixed,     // a random succession of every phrase kind below
    palmMutedRiff,
};

std::vector<float> generateGuitarDi (const GuitarDiSettings& settings, GuitarPhrase phrase = GuitarPhrase::mixed);
} // namespace tonewick::circuits
