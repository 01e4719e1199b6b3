#pragma once

#include <fftw3.h>

namespace partitioned_convolution
{
/**
    Real forward and inverse transforms of one even size on FFTW, with the spectrum held as
    separate real and imaginary arrays of size / 2 + 1 values (so products vectorise), the
    imaginary array always paddedLength (size / 2 + 1) floats after the real one.

    prepare() plans (once per size and process, under a lock: FFTW's planner is not re-entrant);
    forward() and inverse() allocate nothing, take no lock and may run on any thread. Every array
    handed to them must be 64-byte aligned, as the plans assume SIMD alignment. The inverse is
    unnormalised (it scales by size) and overwrites its input spectrum.
*/
class RealFft
{
public:
    void prepare (int size);
    int getSize() const noexcept { return size; }

    void forward (float* input, float* real, float* imag) const noexcept;
    void inverse (float* real, float* imag, float* output) const noexcept;

private:
    int size = 0;
    fftwf_plan forwardPlan = nullptr, inversePlan = nullptr; // owned by the process-wide cache
};
} // namespace partitioned_convolution
