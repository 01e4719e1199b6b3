/*
 * Moves spectra between split real and imaginary arrays and the interleaved pairs FFTW works on,
 * through one work array that both directions share; prepare() has to come first, as it supplies
 * the plans and that array.
 */
#include "partitioned_convolution/RealFft.h"

#include "fftw_plans/FftwPlans.h"

#include <stdexcept>

namespace partitioned_convolution
{
void RealFft::prepare (int newSize)
{
    // Checked before anything changes, so a rejected size leaves the earlier plans, work array and
    // size in place.
    if (newSize < 2 || (newSize & 1) != 0)
        throw std::invalid_argument ("RealFft needs an even size");

    forwardPlan = fftw_plans::planFor (fftw_plans::Transform::realForward, newSize);
    inversePlan = fftw_plans::planFor (fftw_plans::Transform::realInverse, newSize);
    // Holds size / 2 + 1 pairs: size 128 has 65 bins, so 130 floats.
    interleaved.allocate ((size_t) newSize + 2);
    size = newSize;
}

void RealFft::forward (float* input, float* real, float* imag) noexcept
{
    auto* pairs = interleaved.data();
    fftwf_execute_dft_r2c (forwardPlan, input, reinterpret_cast<fftwf_complex*> (pairs));

    const auto bins = size / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        real[k] = pairs[2 * k];
        imag[k] = pairs[2 * k + 1];
    }
}

void RealFft::inverse (const float* real, const float* imag, float* output) noexcept
{
    auto* pairs = interleaved.data();
    const auto bins = size / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        pairs[2 * k] = real[k];
        pairs[2 * k + 1] = imag[k];
    }

    // FFTW's complex-to-real transform overwrites its input: here, the work array.
    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (pairs), output);
}
} // namespace partitioned_convolution
