#include "stft/HalfBinRealFft.h"
#include "stft/ComplexMath.h"
#include "fftw_plans/FftwPlans.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace stft
{
// Splitting the sum at N / 2 gives, for even bins k = 2j,
//     X[2j] = FFT_{N/2} ( (x[m] - i x[m + N/2]) e^(-i pi m / N) ) [j],
// and every odd bin below N / 2 is the conjugate of an even bin above it:
//     X[2j + 1] = conj X[N - 2 - 2j].
// So one half-size complex FFT yields all N / 2 bins.

void HalfBinRealFft::FftwFree::operator() (Complex* p) const noexcept
{
    fftwf_free (p);
}

void HalfBinRealFft::prepare (int newSize)
{
    size = std::max (2, newSize + (newSize & 1));
    const int half = size / 2;

    forwardPlan = fftw_plans::planFor (fftw_plans::Transform::complexForward, half);
    inversePlan = fftw_plans::planFor (fftw_plans::Transform::complexInverse, half);

    twist.resize ((size_t) half);
    untwist.resize ((size_t) half);
    for (int m = 0; m < half; ++m)
    {
        const double phase = -3.14159265358979323846 * (double) m / (double) size;
        twist[(size_t) m] = { (float) std::cos (phase), (float) std::sin (phase) };
        untwist[(size_t) m] = { (float) (std::cos (phase) / half), (float) (-std::sin (phase) / half) };
    }

    const auto allocate = [half]
    {
        auto* values = reinterpret_cast<Complex*> (fftwf_alloc_complex ((size_t) half));
        if (values == nullptr)
            throw std::bad_alloc();
        std::fill_n (values, half, Complex {});
        return std::unique_ptr<Complex[], FftwFree> (values);
    };
    packed = allocate();
    transformed = allocate();
}

void HalfBinRealFft::forward (const float* input, Complex* bins) noexcept
{
    const int half = size / 2;

    for (int m = 0; m < half; ++m)
        packed[(size_t) m] = multiply ({ input[m], -input[m + half] }, twist[(size_t) m]);

    fftwf_execute_dft (forwardPlan, reinterpret_cast<fftwf_complex*> (packed.get()),
                       reinterpret_cast<fftwf_complex*> (transformed.get()));

    for (int k = 0; k < half; ++k)
        bins[k] = (k % 2 == 0) ? transformed[(size_t) (k / 2)]
                               : std::conj (transformed[(size_t) (half - 1 - k / 2)]);
}

void HalfBinRealFft::inverse (const Complex* bins, float* output) noexcept
{
    const int half = size / 2;

    for (int j = 0; j < half; ++j)
    {
        const int k = 2 * j;
        packed[(size_t) j] = k < half ? bins[k] : std::conj (bins[size - 1 - k]);
    }

    fftwf_execute_dft (inversePlan, reinterpret_cast<fftwf_complex*> (packed.get()),
                       reinterpret_cast<fftwf_complex*> (transformed.get()));

    for (int m = 0; m < half; ++m)
    {
        const auto untwisted = multiply (transformed[(size_t) m], untwist[(size_t) m]);
        output[m] = untwisted.real();
        output[m + half] = -untwisted.imag();
    }
}

} // namespace stft
