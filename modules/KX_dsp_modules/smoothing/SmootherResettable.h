#pragma once

namespace kx
{
/**
    Implemented by modules whose parameter smoothers must jump to their targets when processing
    resumes after the power switch was off: the processor calls resetSmoothers() on every graph
    node that implements it, on the audio thread, before the node's next block.
*/
class SmootherResettable
{
public:
    virtual ~SmootherResettable() = default;

    /** Sets every parameter smoother to its current target at once, without a ramp. Must not
        allocate, lock or throw. */
    virtual void resetSmoothers() = 0;
};
} // namespace kx
