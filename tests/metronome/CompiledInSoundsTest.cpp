/*
 * Decodes the click sounds built into the binary and plays the default one, so a missing, empty or
 * nearly silent resource fails here rather than in the running plug-in.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "KX_core/metronome/Metronome.h"

// The product's metronome plays the click sounds compiled into the plug-in.
TEST (MetronomeCompiledInSounds, EveryPairDecodesAndPlays)
{
    Metronome metronome { makeMetronomeSoundTable (BinaryData::getNamedResource) };
    metronome.setup (48000.0, 512);

    for (int sound = 0; sound < Metronome::numSounds; ++sound)
    {
        for (bool accent : { false, true })
        {
            const auto& prepared = metronome.getPreparedSound (sound, accent);
            ASSERT_GT (prepared.getNumSamples(), 1000) << "sound " << sound << " accent " << accent;
            EXPECT_GT (prepared.getMagnitude (0, 0, prepared.getNumSamples()), 0.05f);
        }
    }

    metronome.startPlaying();
    juce::AudioBuffer<float> block (2, 512);
    float peak = 0.0f;
    // Twenty blocks of 512 are 10240 samples, about 213 ms at 48 kHz; the first click starts at
    // the end of the first block.
    for (int i = 0; i < 20; ++i)
    {
        block.clear();
        metronome.process (block);
        peak = std::max (peak, block.getMagnitude (0, 0, block.getNumSamples()));
    }
    EXPECT_GT (peak, 0.05f);
}
