/*
 * Builds WAV images in memory and fills a sound table from them, one click and one accent per
 * pair. The constructor passes constant sample runs through makeWav, keeps the blocks in files and
 * stores their address and size in the table, so the object must live as long as the table is
 * read.
 */
#pragma once

#include "KX_core/metronome/MetronomeSoundTable.h"
#include "common/TestWavImages.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** WAV files made in memory for the metronome: each sound is a flat burst whose level tells
    which pair and which kind (click or accent) it is. */
struct TestClickSounds
{
    static constexpr int length = 64;

    /* Pairs 0, 1 and 2 give clicks of 0.1, 0.2, 0.3 and accents of 0.5, 0.6, 0.7. A pair 4 would
       click at 0.5, the accent level of pair 0. */
    static float clickLevel (int pair)  { return 0.1f + 0.1f * (float) pair; }
    static float accentLevel (int pair) { return 0.5f + 0.1f * (float) pair; }

    explicit TestClickSounds (double fileRate, int clickLength = length, int accentLength = length)
    {
        files.reserve (6);
        for (size_t pair = 0; pair < table.size(); ++pair)
        {
            table[pair].click = add (fileRate, std::vector<float> ((size_t) clickLength, clickLevel ((int) pair)));
            table[pair].accent = add (fileRate, std::vector<float> ((size_t) accentLength, accentLevel ((int) pair)));
        }
    }

    static juce::MemoryBlock makeWav (double rate, const std::vector<float>& samples, int bits = 32)
    {
        const float* channels[] = { samples.data() };
        return test_support::makeWavImage (channels, 1, (int) samples.size(), rate, bits);
    }

    MetronomeSoundData add (double rate, const std::vector<float>& samples)
    {
        files.push_back (makeWav (rate, samples));
        return { files.back().getData(), files.back().getSize() };
    }

    std::vector<juce::MemoryBlock> files;
    MetronomeSoundTable table;
};
