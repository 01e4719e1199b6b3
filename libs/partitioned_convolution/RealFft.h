#pragma once

#include "partitioned_convolution/AlignedBuffer.h"

#include <fftw3.h>

namespace partitioned_convolution
{
/**
    Real forward and inverse transforms of one even size on FFTW, with the spectrum held as
    separate real and imaginary arrays of size / 2 + 1 values (so products vectorise), the
    imaginary array always paddedLength (size / 2 + 1) floats after the real one.

    FFTW transforms into interleaved complex values: its split-array real transforms were
    measured 1.5 to 1.8 times slower at the sizes used here, far more than the pass that
    separates (or joins) the parts costs.

    prepare() takes the process's plans for its size and allocates this instance's work array;
    forward() and inverse() allocate nothing, take no lock and may run on any thread, one at a
    time per instance. Every array handed to them must
    be 64-byte aligned, as the plans assume SIMD alignment. The inverse is unnormalised (it
    scales by size) and leaves its input spectrum as it was.
*/
class RealFft
{
public:
    void prepare (int size);
    int getSize() const noexcept { return size; }

    void forward (float* input, float* real, float* imag) noexcept;
    void inverse (const float* real, const float* imag, float* output) noexcept;

private:
    int size = 0;
    fftwf_plan forwardPlan = nullptr, inversePlan = nullptr; // the process's, shared
    AlignedBuffer interleaved;                                 // size / 2 + 1 (re, im) pairs
};
} // namespace partitioned_convolution
