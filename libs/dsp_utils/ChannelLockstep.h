#pragma once

#include <cstring>

namespace dsputils
{
/**
    Whether a per-channel process may run two equal channels as one and copy the result: what a
    mono guitar on a stereo track gives.

    That is the same, to the bit, as running both only while both channels' states are equal
    too. They are after preparation (or a reset that clears every state), and stay so while every
    block brings two bit-identical channels. The first block that does not (different samples, or
    one channel alone) asks the owner to hand channel 0's state to channel 1, which it has not
    been advancing, and both channels run from then on until the next restart().

    The owner calls restart() wherever it makes every channel's state the same, and
    takeBlockAsOne() once per block before processing. Allocates and locks nothing.
*/
class ChannelLockstep
{
public:
    /** Every channel's state is now the same: equal blocks may be run as one again. */
    void restart() noexcept { inStep = true; }

    /** Off, every channel always runs (a reference to compare the shortcut with). */
    void setAllowed (bool shouldBeAllowed) noexcept { allowed = shouldBeAllowed; }

    /** True while channel 1's state is taken to be channel 0's. */
    bool isInStep() const noexcept { return inStep; }

    /** True when this block's channel 0 alone should run and be copied to channel 1. When the
        channels part, calls handOverState() (which must give channel 1 channel 0's state)
        before returning false. */
    template <typename HandOverState>
    bool takeBlockAsOne (const float* const* channels, int numChannels, int numSamples, HandOverState&& handOverState) noexcept
    {
        if (! inStep)
            return false;

        if (allowed && numChannels == 2 && numSamples >= 0
            && std::memcmp (channels[0], channels[1], sizeof (float) * (size_t) numSamples) == 0)
            return true;

        handOverState();
        inStep = false;
        return false;
    }

private:
    bool inStep = false;
    bool allowed = true;
};
} // namespace dsputils
