/*
 * Shared fixture and signal tools for the amplifier tests. An Amp opens its gate, hands it to a
 * new processor and prepares that; run then sends a buffer through in blocks, as a host would.
 * pluck gives a repeatable input, while identical and rms judge one channel of the result.
 */
#pragma once

#include "Tonewick_core/amp/AmpProcessor.h"
#include "amp/GemelConfig.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace amp_test
{
/** A skip gate that lets everything through, as after a loud input. */
inline void openGate (SkipGate<float>& gate, int blockSize)
{
    gate.prepare (48000.0, blockSize, 2);
    gate.skipFlag = false;
    gate.gainIsMoving = false;
}

/** The amplifier with the edition's configuration, prepared with a fixed warm-up noise. */
struct Amp
{
    explicit Amp (double rate = 48000.0, int block = 128, std::unique_ptr<TonewickConfigBase> config = std::make_unique<GemelConfig>())
        : blockSize (block)
    {
        openGate (gate, 8192);
        amp = std::make_unique<AmpProcessor> (gate, std::move (config));
        // The seed goes in before prepareToPlay, so it is already set when preparation starts.
        amp->getModelsManager().setWarmUpSeed (42u);
        amp->prepareToPlay (rate, block);
    }

    /** Runs `input` through in blocks of blockSize; returns the output. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input)
    {
        // The copy is processed in place, so an input that owns its samples stays unchanged for
        // comparison. A buffer wrapping external memory would share it with the copy and be
        // overwritten.
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            // The last block may be short: 300 samples at a block size of 128 run as 128, 128 and
            // 44.
            const auto n = juce::jmin (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
            amp->processBlock (view, midi);
        }
        return output;
    }

    int blockSize;
    SkipGate<float> gate;
    std::unique_ptr<AmpProcessor> amp;
};

/** A decaying guitar-like pluck, different on each channel. */
inline juce::AudioBuffer<float> pluck (int numChannels, int numSamples, double rate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / rate;
            // Channel 0 plucks at 110 Hz and channel 1 at 165 Hz. The 659 Hz part does not decay,
            // so late samples still carry signal.
            buffer.setSample (ch, i, (float) (0.4 * std::exp (-3.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 55.0 * ch) * t)
                                              + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 659.0 * t)));
        }
    return buffer;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    // Compares bits, not values: 0.0f and -0.0f differ. The length check comes first, so memcmp
    // never runs past the shorter buffer.
    return a.getNumSamples() == b.getNumSamples()
        && std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

inline float rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0)
{
    return buffer.getRMSLevel (channel, start, buffer.getNumSamples() - start);
}
} // namespace amp_test
