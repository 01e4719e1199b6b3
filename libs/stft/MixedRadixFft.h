#pragma once

#include <complex>
#include <vector>

namespace stft
{
/**
    Complex FFT of any size, decimation in time over the size's factors, with dedicated
    kernels for radix 2, 3, 4 and 5 and a generic one for any other prime. Sizes made of 2, 3
    and 5 are fast; others work, more slowly.

    prepare() allocates the plan; forward() and inverseInPlace() allocate nothing. Forward is
    unnormalised (X[k] = sum x[n] e^(-2 pi i k n / N)); inverse divides by N, so
    inverse(forward(x)) == x.
*/
class MixedRadixFft
{
public:
    using Complex = std::complex<float>;

    MixedRadixFft() = default;
    explicit MixedRadixFft (int size) { prepare (size); }

    /** Plans a transform of `size` points (at least 1). */
    void prepare (int size);

    int getSize() const noexcept { return size; }

    /** `input` and `output` must not overlap; both hold getSize() values. */
    void forward (const Complex* input, Complex* output) noexcept;

    /** Inverse with 1/N scaling; `data` is transformed in place using an internal scratch. */
    void inverseInPlace (Complex* data) noexcept;

    /** Smallest size >= minimumSize whose only prime factors are 2, 3 and 5 (and even when
        `mustBeEven`). */
    static int fastSizeAtLeast (int minimumSize, bool mustBeEven = false) noexcept;

private:
    void transform (Complex* out, const Complex* in, int inputStride, int level) noexcept;
    void butterfly2 (Complex* out, int twiddleStride, int m) const noexcept;
    void butterfly3 (Complex* out, int twiddleStride, int m) const noexcept;
    void butterfly4 (Complex* out, int twiddleStride, int m) const noexcept;
    void butterfly5 (Complex* out, int twiddleStride, int m) const noexcept;
    void butterflyGeneric (Complex* out, int twiddleStride, int radix, int m) noexcept;

    int size = 0;
    std::vector<int> radices;       // in the order the recursion splits
    std::vector<int> subLengths;    // length of each sub-transform below a level
    std::vector<Complex> twiddles;  // e^(-2 pi i k / N), k < N
    std::vector<Complex> genericScratch;
    std::vector<Complex> inverseScratch;
};

} // namespace stft
