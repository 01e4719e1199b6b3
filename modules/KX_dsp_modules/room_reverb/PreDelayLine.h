#pragma once

#include <vector>

namespace kx
{
/**
    One channel of fractional delay for whole blocks at a fixed delay, with third-order Lagrange
    interpolation: sample for sample what juce::dsp::DelayLine<float, Lagrange3rd> gives when its
    delay is set before a block and each sample is pushed and then popped, at a fraction of the
    cost (no index wrapping per sample, and a loop the compiler vectorises). An integer delay
    passes the samples through unchanged. (Within two samples of its largest delay JUCE's ring
    reads the newest sample in place of the oldest; this line reads the oldest.)

    The history is kept twice, in two halves of one array, so any window of the past is one
    contiguous run. prepare() allocates; process() and reset() neither allocate nor lock.
*/
class PreDelayLine
{
public:
    /** Delays of up to maximumDelay samples, blocks of up to maximumBlockSize samples. */
    void prepare (int maximumDelay, int maximumBlockSize);

    /** Delays numSamples (at most the prepared block size) by `delay` samples, clamped to
        [0, maximum delay], in place. */
    void process (float* samples, int numSamples, float delay) noexcept;

    /** Forgets the past: silence before the next block. */
    void reset() noexcept;

private:
    std::vector<float> mirrored; // two copies of the ring, so a window never wraps
    int ringSize = 0;
    int maximumDelay = 0;
    int writePosition = 0;       // where the next sample goes, in [0, ringSize)
};
} // namespace kx
