#pragma once

#include <fftw3.h>

#include <complex>
#include <memory>
#include <vector>

namespace stft
{
/**
    Real FFT whose bins sit half a bin up: bin k is centred on (k + 0.5) / N cycles per sample,
    so N real samples give exactly N / 2 complex bins with no special DC or Nyquist bin.

        X[k] = sum_n x[n] e^(-2 pi i (k + 0.5) n / N),  k < N / 2

    The other half of the spectrum is implied (X[N - 1 - k] = conj X[k]). Computed with one
    complex FFT of N / 2 points (FFTW's: the sizes used here have factors of 3, where FFTW's
    codelets are several times faster than a general mixed-radix FFT). Forward is
    unnormalised; inverse(forward(x)) == x.
*/
class HalfBinRealFft
{
public:
    using Complex = std::complex<float>;

    HalfBinRealFft() = default;
    explicit HalfBinRealFft (int size) { prepare (size); }

    /** Plans a transform of `size` real samples; `size` is rounded up to an even number. */
    void prepare (int size);

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2; }

    /** getSize() samples in, getNumBins() bins out. Allocates nothing. */
    void forward (const float* input, Complex* bins) noexcept;

    /** getNumBins() bins in, getSize() samples out. Allocates nothing. */
    void inverse (const Complex* bins, float* output) noexcept;

private:
    struct FftwFree
    {
        void operator() (Complex* p) const noexcept;
    };

    int size = 0;
    fftwf_plan forwardPlan = nullptr, inversePlan = nullptr; // the process's, shared
    std::vector<Complex> twist;                              // e^(-i pi m / N), m < N / 2
    std::vector<Complex> untwist;                            // conj (twist) / (N / 2)
    std::unique_ptr<Complex[], FftwFree> packed, transformed; // aligned as FFTW's plans want
};

} // namespace stft
