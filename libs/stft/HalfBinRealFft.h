#pragma once

#include "stft/MixedRadixFft.h"

#include <complex>
#include <vector>

namespace stft
{
/**
    Real FFT whose bins sit half a bin up: bin k is centred on (k + 0.5) / N cycles per sample,
    so N real samples give exactly N / 2 complex bins with no special DC or Nyquist bin.

        X[k] = sum_n x[n] e^(-2 pi i (k + 0.5) n / N),  k < N / 2

    The other half of the spectrum is implied (X[N - 1 - k] = conj X[k]). Computed with one
    complex FFT of N / 2 points. Forward is unnormalised; inverse(forward(x)) == x.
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
    int size = 0;
    MixedRadixFft halfSizeFft;
    std::vector<Complex> twist;   // e^(-i pi m / N), m < N / 2
    std::vector<Complex> packed;
    std::vector<Complex> transformed;
};

} // namespace stft
