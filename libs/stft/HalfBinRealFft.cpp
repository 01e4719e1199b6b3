#include "stft/HalfBinRealFft.h"
#include "stft/ComplexMath.h"

#include <algorithm>
#include <cmath>

namespace stft
{
// Splitting the sum at N / 2 gives, for even bins k = 2j,
//     X[2j] = FFT_{N/2} ( (x[m] - i x[m + N/2]) e^(-i pi m / N) ) [j],
// and every odd bin below N / 2 is the conjugate of an even bin above it:
//     X[2j + 1] = conj X[N - 2 - 2j].
// So one half-size complex FFT yields all N / 2 bins.

void HalfBinRealFft::prepare (int newSize)
{
    size = std::max (2, newSize + (newSize & 1));
    const int half = size / 2;

    halfSizeFft.prepare (half);
    twist.resize ((size_t) half);
    for (int m = 0; m < half; ++m)
    {
        const double phase = -3.14159265358979323846 * (double) m / (double) size;
        twist[(size_t) m] = { (float) std::cos (phase), (float) std::sin (phase) };
    }

    packed.assign ((size_t) half, {});
    transformed.assign ((size_t) half, {});
}

void HalfBinRealFft::forward (const float* input, Complex* bins) noexcept
{
    const int half = size / 2;

    for (int m = 0; m < half; ++m)
        packed[(size_t) m] = multiply ({ input[m], -input[m + half] }, twist[(size_t) m]);

    halfSizeFft.forward (packed.data(), transformed.data());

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

    halfSizeFft.inverseInPlace (packed.data());

    for (int m = 0; m < half; ++m)
    {
        const auto untwisted = multiply (packed[(size_t) m], std::conj (twist[(size_t) m]));
        output[m] = untwisted.real();
        output[m + half] = -untwisted.imag();
    }
}

} // namespace stft
