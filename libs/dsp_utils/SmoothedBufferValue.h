#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace dsputils
{
/**
    A smoothed control value rendered into a buffer of per-sample values once per block.

    prepare() sizes the buffer and sets the ramp (it allocates: not on the audio thread);
    process() moves towards a new target and writes one value per sample, so the audio path can
    multiply by the buffer without calling the smoother per sample. process() never allocates:
    an owner hands it at most the prepared block length (dsputils::forEachSlice cuts longer host
    blocks); a longer count still advances the ramp by the whole count but renders only the
    prepared number of values.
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

    /** Sizes the value buffer and sets a ramp of rampLengthInSamples samples, settled at value. */
    void prepare (int maximumBlockSize, int rampLengthInSamples, SampleType value)
    {
        values.assign ((size_t) juce::jmax (1, maximumBlockSize), value);
        smoother.reset (rampLengthInSamples);
        smoother.setCurrentAndTargetValue (value);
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

    /** Renders numSamples values towards target. A target equal to the current one within float
        tolerance leaves a running ramp alone. */
    void process (SampleType target, int numSamples) noexcept
    {
        if (! juce::approximatelyEqual (target, smoother.getTargetValue()))
            smoother.setTargetValue (target);

        if (numSamples <= 0)
            return;

        const auto rendered = juce::jmin (numSamples, (int) values.size());
        jassert (rendered == numSamples); // a block longer than prepared: slice it

        if (! smoother.isSmoothing())
        {
            std::fill (values.begin(), values.begin() + rendered, smoother.getTargetValue());
            lastBlockWasSmoothing = false;
            return;
        }

        lastBlockWasSmoothing = true;
        for (int i = 0; i < rendered; ++i)
            values[(size_t) i] = smoother.getNextValue();

        if (numSamples > rendered)
            smoother.skip (numSamples - rendered);
    }

    const SampleType* getSmoothedBuffer() const noexcept { return values.data(); }
    SampleType getCurrentValue() const noexcept { return smoother.getCurrentValue(); }
    SampleType getTargetValue() const noexcept { return smoother.getTargetValue(); }
    bool isSmoothing() const noexcept { return smoother.isSmoothing(); }
    /** How many values process() renders at most. */
    int getCapacity() const noexcept { return (int) values.size(); }

    /** True when the last processed block was not constant. */
    bool wasSmoothingInLastBlock() const noexcept { return lastBlockWasSmoothing; }

private:
    juce::SmoothedValue<SampleType, SmoothingType> smoother;
    std::vector<SampleType> values;
    bool lastBlockWasSmoothing = false;
};
} // namespace dsputils
