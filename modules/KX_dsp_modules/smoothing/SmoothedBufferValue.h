#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace kx
{
/** The wet/dry mix ramp of the reverbs: floor (rate x 0.01f), the single-precision 0.01 taken as it is. */
inline int mixRampLengthInSamples (double sampleRate) noexcept
{
    return (int) std::floor ((double) (float) sampleRate * (double) 0.01f);
}

/**
    A linearly smoothed control rendered into a buffer of per-sample values once per block.

    The owner sets the smoother's ramp length (smoother.reset (sampleRate, seconds)) and should
    size the buffer with prepare(); process() grows it only for a block longer than any before.
*/
class SmoothedBufferValue
{
public:
    void prepare (int maximumBlockSize)
    {
        smoothedBuffer.setSize (1, juce::jmax (1, maximumBlockSize), false, true, true);
    }

    /** Sizes the buffer and sets a ramp of rampLength samples, settled at value. */
    void prepare (int maximumBlockSize, int rampLength, float value)
    {
        prepare (maximumBlockSize);
        smoother.reset (rampLength);
        smoother.setCurrentAndTargetValue (value);
    }

    void process (float target, int numSamples)
    {
        if (! juce::approximatelyEqual (target, smoother.getTargetValue()))
            smoother.setTargetValue (target);

        if (numSamples <= 0)
            return;

        if (smoothedBuffer.getNumSamples() < numSamples)
            smoothedBuffer.setSize (1, numSamples, true, false, true);

        auto* values = smoothedBuffer.getWritePointer (0);

        if (! smoother.isSmoothing())
        {
            juce::FloatVectorOperations::fill (values, smoother.getTargetValue(), numSamples);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            values[i] = smoother.getNextValue();
    }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother;
    juce::AudioBuffer<float> smoothedBuffer { 1, 0 };
};
} // namespace kx
