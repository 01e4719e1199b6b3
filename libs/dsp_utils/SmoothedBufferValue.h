#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace dsputils
{
/**
    A smoothed control value rendered into a buffer of per-sample values once per block.

    prepare() sizes the buffer and sets the ramp; process() moves towards a new target and
    writes one value per sample, so the audio path can multiply by the buffer without calling
    the smoother per sample.
*/
template <typename SampleType, typename SmoothingType = juce::ValueSmoothingTypes::Linear>
class SmoothedBufferValue
{
public:
    /** Sizes the value buffer for blocks of up to maximumBlockSize samples and sets the ramp
        length; the current value is kept. */
    void prepare (double sampleRate, int maximumBlockSize, double rampLengthSeconds = 0.05)
    {
        values.assign ((size_t) juce::jmax (1, maximumBlockSize), SampleType {});
        smoother.reset (sampleRate, rampLengthSeconds);
    }

    /** Sets the ramp length for the next target change (samples = floor(rate x seconds)). */
    void setRampLength (double sampleRate, double rampLengthSeconds) noexcept
    {
        const auto current = smoother.getCurrentValue();
        const auto target = smoother.getTargetValue();
        smoother.reset (sampleRate, rampLengthSeconds);
        smoother.setCurrentAndTargetValue (current);
        smoother.setTargetValue (target);
    }

    /** Jumps to a value: no ramp pending afterwards. */
    void reset (SampleType value) noexcept { smoother.setCurrentAndTargetValue (value); }

    /** Renders numSamples values towards target. Blocks longer than the prepared size grow the
        buffer (an allocation a correctly prepared owner never triggers). */
    void process (SampleType target, int numSamples)
    {
        smoother.setTargetValue (target);

        if (numSamples <= 0)
            return;

        if ((size_t) numSamples > values.size())
            values.resize ((size_t) numSamples);

        if (! smoother.isSmoothing())
        {
            std::fill (values.begin(), values.begin() + numSamples, smoother.getTargetValue());
            lastBlockWasSmoothing = false;
            return;
        }

        lastBlockWasSmoothing = true;
        for (int i = 0; i < numSamples; ++i)
            values[(size_t) i] = smoother.getNextValue();
    }

    const SampleType* getSmoothedBuffer() const noexcept { return values.data(); }
    SampleType getCurrentValue() const noexcept { return smoother.getCurrentValue(); }
    SampleType getTargetValue() const noexcept { return smoother.getTargetValue(); }
    bool isSmoothing() const noexcept { return smoother.isSmoothing(); }

    /** True when the last processed block was not constant. */
    bool wasSmoothingInLastBlock() const noexcept { return lastBlockWasSmoothing; }

private:
    juce::SmoothedValue<SampleType, SmoothingType> smoother;
    std::vector<SampleType> values;
    bool lastBlockWasSmoothing = false;
};
} // namespace dsputils
