#pragma once

#include "Tonewick_core/cabinet/CabProcessor.h"
#include "common/TestWavImages.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace cabinet_test
{
/** A decaying, sign-alternating response whose first and last samples stay above the -80 dB
    trimming threshold, so the convolution keeps every sample. */
inline juce::AudioBuffer<float> makeResponse (int length, int channels = 1, float decaySamples = 400.0f, juce::uint32 seed = 1)
{
    juce::Random random ((juce::int64) seed);
    juce::AudioBuffer<float> response (channels, length);

    for (int channel = 0; channel < channels; ++channel)
        for (int n = 0; n < length; ++n)
        {
            const auto sign = random.nextBool() ? 1.0f : -1.0f;
            response.setSample (channel, n, sign * (0.5f * std::exp (-(float) n / decaySamples) + 0.01f));
        }

    return response;
}

using test_support::makeWavImage;

/** Runs silent blocks until both engines run responses of the expected length (the
    convolution builds them on its loader thread), then clears the module's state. */
inline bool waitForResponseLength (CabProcessor& cab, int expectedLength, int channels = 2, int blockSize = 128)
{
    juce::AudioBuffer<float> silence (juce::jmax (1, channels), blockSize);
    juce::MidiBuffer midi;

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        silence.clear();
        cab.processBlock (silence, midi);

        const bool leftReady = cab.getEngine (0).getCurrentResponseLength() == expectedLength && ! cab.getEngine (0).isLoadPending();
        const bool rightReady = channels < 2
                                || (cab.getEngine (1).getCurrentResponseLength() == expectedLength && ! cab.getEngine (1).isLoadPending());
        if (leftReady && rightReady)
        {
            cab.reset();
            return true;
        }

        juce::Thread::sleep (2);
    }

    return false;
}

/** Output of an impulse on every channel, over numSamples samples in blocks of blockSize. */
inline juce::AudioBuffer<float> impulseResponseOf (CabProcessor& cab, int channels, int numSamples, int blockSize = 128)
{
    juce::AudioBuffer<float> output (channels, numSamples);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        block.clear();
        if (start == 0)
            for (int channel = 0; channel < channels; ++channel)
                block.setSample (channel, 0, 1.0f);

        cab.processBlock (block, midi);

        const auto count = juce::jmin (blockSize, numSamples - start);
        for (int channel = 0; channel < channels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, count);
    }

    return output;
}

/** The response as the convolution plays it at its own rate: energy-normalised to 0.125. */
inline juce::AudioBuffer<float> normalisedLikeTheConvolution (const juce::AudioBuffer<float>& response)
{
    auto result = response;
    double energy = 0.0;
    for (int n = 0; n < result.getNumSamples(); ++n)
        energy += (double) result.getSample (0, n) * result.getSample (0, n);
    result.applyGain ((float) (0.125 / std::sqrt (energy)));
    return result;
}
} // namespace cabinet_test
