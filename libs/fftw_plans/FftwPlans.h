#pragma once

#include <fftw3.h>

namespace fftw_plans
{
enum class Transform
{
    realForward,    // size real samples to size / 2 + 1 interleaved complex values
    realInverse,    // back (unnormalised; overwrites its input)
    complexForward, // size complex values, out of place
    complexInverse  // the same, e^(+i ...), unnormalised
};

/**
    The process's plan for one transform of one size, out of place, made on first request.

    FFTW's planner is not re-entrant: plans are made here under one lock, estimated rather than
    measured (planning stays quick and the same plan, so the same arithmetic, is chosen on every
    run, so renders repeat exactly), and shared by every user of that size. Plans are never
    destroyed, not even at exit, when a thread may still be running one.
    Execute them with FFTW's new-array functions on arrays aligned like fftwf_malloc's (any
    64-byte boundary is). Throws std::runtime_error if FFTW cannot plan.
*/
fftwf_plan planFor (Transform transform, int size);
} // namespace fftw_plans
