#pragma once

namespace kx
{
/**
    A module whose parameter smoothers can jump to their targets.

    The processor calls resetSmoothers() on the audio thread when processing resumes after the
    power switch was off, so a module starts from its present settings instead of ramping to
    them from values that went stale while it was silent. Implementations take no lock and
    allocate nothing.
*/
class SmootherResettable
{
public:
    virtual ~SmootherResettable() = default;

    virtual void resetSmoothers() = 0;
};
} // namespace kx
