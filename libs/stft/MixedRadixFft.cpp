/*
 * Computes complex FFTs by recursive decimation in time. prepare() factorises the size and builds
 * the tables, so it must run before any transform. transform() then splits off one factor per
 * level, gathers strided input into consecutive blocks of the output and merges those blocks in
 * place with the butterfly for that factor. All levels read one full-size twiddle table, stepping
 * through it by their input stride. The inverse reuses the forward path on conjugated data.
 */
#include "stft/MixedRadixFft.h"
#include "stft/ComplexMath.h"

#include <algorithm>
#include <cmath>

namespace stft
{
namespace
{
    // Odd factors split first and fours last: the outer levels run their butterflies over long
    // runs, and the short runs near the leaves go to the cheap radix-4 and radix-2 kernels.
    std::vector<int> factorise (int n)
    {
        std::vector<int> fours, others;

        // After the fours at most one factor of 2 remains, and it goes ahead of them: 120 becomes
        // 3, 5, 2, 4.
        while (n % 4 == 0) { fours.push_back (4); n /= 4; }
        if (n % 2 == 0) { fours.insert (fours.begin(), 2); n /= 2; }

        for (int p = 3; n > 1; p += 2)
        {
            // With smaller factors divided out, a remainder below p * p is prime, so the search
            // jumps straight to it.
            if (p * p > n)
                p = n;

            while (n % p == 0) { others.push_back (p); n /= p; }
        }

        others.insert (others.end(), fours.begin(), fours.end());

        // Size 1 has no factors; a single radix of 1 still gives transform() one level, which
        // copies the value.
        if (others.empty())
            others.push_back (1);

        return others;
    }

    // Needs n >= 1: zero divides evenly for ever and the loop would not end.
    bool hasOnlyFactors235 (int n)
    {
        for (int p : { 2, 3, 5 })
            while (n % p == 0)
                n /= p;

        return n == 1;
    }
} // namespace

void MixedRadixFft::prepare (int newSize)
{
    size = std::max (1, newSize);
    radices = factorise (size);

    // For 120 the lengths are 40, 8, 4, 1. The last is 1 because the radices multiply to size, and
    // that ends the recursion.
    subLengths.resize (radices.size());
    int remaining = size;
    for (size_t level = 0; level < radices.size(); ++level)
    {
        remaining /= radices[level];
        subLengths[level] = remaining;
    }

    twiddles.resize ((size_t) size);
    for (int k = 0; k < size; ++k)
    {
        const double phase = -2.0 * 3.14159265358979323846 * (double) k / (double) size;
        twiddles[(size_t) k] = { (float) std::cos (phase), (float) std::sin (phase) };
    }

    // One slot per branch of the widest butterfly.
    genericScratch.assign ((size_t) *std::max_element (radices.begin(), radices.end()), {});
    inverseScratch.assign ((size_t) size, {});
}

void MixedRadixFft::forward (const Complex* input, Complex* output) noexcept
{
    transform (output, input, 1, 0);
}

void MixedRadixFft::inverseInPlace (Complex* data) noexcept
{
    // inverse(x) = conj (forward (conj (x))) / N
    for (int i = 0; i < size; ++i)
        data[i] = std::conj (data[i]);

    // Goes through a separate array because forward() cannot work in place.
    forward (data, inverseScratch.data());

    const float scale = 1.0f / (float) size;
    for (int i = 0; i < size; ++i)
        data[i] = std::conj (inverseScratch[(size_t) i]) * scale;
}

// Fills radix * m consecutive values of out. inputStride is the product of the radices above this
// level, so inputStride * radix * m equals size, which is why the same number serves as the
// twiddle step. Size 6 splits as 3, 2: the leaves read samples 0 3, 1 4 and 2 5.
void MixedRadixFft::transform (Complex* out, const Complex* in, int inputStride, int level) noexcept
{
    const int radix = radices[(size_t) level];
    const int m = subLengths[(size_t) level];

    if (m == 1)
    {
        for (int j = 0; j < radix; ++j)
            out[j] = in[j * inputStride];
    }
    else
    {
        // Sub-transform j takes every radix-th sample starting at j.
        for (int j = 0; j < radix; ++j)
            transform (out + j * m, in + j * inputStride, inputStride * radix, level + 1);
    }

    // Leaves pass through here too; with m == 1 their twiddles are all entry 0, which is 1.
    switch (radix)
    {
        case 1:  break;
        case 2:  butterfly2 (out, inputStride, m); break;
        case 3:  butterfly3 (out, inputStride, m); break;
        case 4:  butterfly4 (out, inputStride, m); break;
        case 5:  butterfly5 (out, inputStride, m); break;
        default: butterflyGeneric (out, inputStride, radix, m); break;
    }
}

void MixedRadixFft::butterfly2 (Complex* out, int twiddleStride, int m) const noexcept
{
    for (int k = 0; k < m; ++k)
    {
        const auto t = multiply (out[k + m], twiddles[(size_t) (k * twiddleStride)]);
        // Written first, since both results need the old out[k].
        out[k + m] = out[k] - t;
        out[k] += t;
    }
}

void MixedRadixFft::butterfly3 (Complex* out, int twiddleStride, int m) const noexcept
{
    constexpr float sin60 = 0.8660254037844386f;

    for (int k = 0; k < m; ++k)
    {
        const auto a0 = out[k];
        const auto a1 = multiply (out[k + m], twiddles[(size_t) (k * twiddleStride)]);
        // The index needs no wrapping: 3 * m * twiddleStride equals size, so 2 * k * twiddleStride
        // stays below it.
        const auto a2 = multiply (out[k + 2 * m], twiddles[(size_t) (2 * k * twiddleStride)]);

        const auto sum = a1 + a2, diff = a1 - a2;
        // The cube roots of unity share the real part -1/2, so outputs 1 and 2 differ only in the
        // sign of the rotated term.
        const auto centre = a0 - 0.5f * sum;
        const Complex rotated { sin60 * diff.imag(), -sin60 * diff.real() }; // -i sin60 (a1 - a2)

        out[k]         = a0 + sum;
        out[k + m]     = centre + rotated;
        out[k + 2 * m] = centre - rotated;
    }
}

void MixedRadixFft::butterfly4 (Complex* out, int twiddleStride, int m) const noexcept
{
    for (int k = 0; k < m; ++k)
    {
        const auto a0 = out[k];
        const auto a1 = multiply (out[k + m], twiddles[(size_t) (k * twiddleStride)]);
        const auto a2 = multiply (out[k + 2 * m], twiddles[(size_t) (2 * k * twiddleStride)]);
        const auto a3 = multiply (out[k + 3 * m], twiddles[(size_t) (3 * k * twiddleStride)]);

        const auto sum02 = a0 + a2, diff02 = a0 - a2;
        const auto sum13 = a1 + a3, diff13 = a1 - a3;
        // Multiplying by -i is a swap and a sign change, so the twiddles are the only true
        // products in this kernel.
        const Complex minusITimesDiff13 { diff13.imag(), -diff13.real() };

        out[k]         = sum02 + sum13;
        out[k + m]     = diff02 + minusITimesDiff13;
        out[k + 2 * m] = sum02 - sum13;
        out[k + 3 * m] = diff02 - minusITimesDiff13;
    }
}

void MixedRadixFft::butterfly5 (Complex* out, int twiddleStride, int m) const noexcept
{
    constexpr float c1 = 0.30901699437494745f, s1 = 0.9510565162951535f;   // cos, sin 2 pi / 5
    constexpr float c2 = -0.8090169943749473f, s2 = 0.5877852522924732f;   // cos, sin 4 pi / 5
    const auto minusI = [] (Complex z) { return Complex { z.imag(), -z.real() }; };

    for (int k = 0; k < m; ++k)
    {
        const auto a0 = out[k];
        const auto a1 = multiply (out[k + m], twiddles[(size_t) (k * twiddleStride)]);
        const auto a2 = multiply (out[k + 2 * m], twiddles[(size_t) (2 * k * twiddleStride)]);
        const auto a3 = multiply (out[k + 3 * m], twiddles[(size_t) (3 * k * twiddleStride)]);
        const auto a4 = multiply (out[k + 4 * m], twiddles[(size_t) (4 * k * twiddleStride)]);

        // Inputs 1 and 4, like 2 and 3, meet conjugate roots: their sums take the cosines and
        // their differences the sines, and outputs r and 5 - r share both parts.
        const auto sum14 = a1 + a4, diff14 = a1 - a4;
        const auto sum23 = a2 + a3, diff23 = a2 - a3;

        const auto even1 = a0 + c1 * sum14 + c2 * sum23;
        const auto even2 = a0 + c2 * sum14 + c1 * sum23;
        const auto odd1 = minusI (s1 * diff14 + s2 * diff23);
        // The minus sign comes from sin(8 pi / 5) = -s1.
        const auto odd2 = minusI (s2 * diff14 - s1 * diff23);

        out[k]         = a0 + sum14 + sum23;
        out[k + m]     = even1 + odd1;
        out[k + 4 * m] = even1 - odd1;
        out[k + 2 * m] = even2 + odd2;
        out[k + 3 * m] = even2 - odd2;
    }
}

void MixedRadixFft::butterflyGeneric (Complex* out, int twiddleStride, int radix, int m) noexcept
{
    const int rootStride = size / radix; // twiddles[j * r * rootStride] = e^(-2 pi i j r / radix)
    auto* t = genericScratch.data();

    for (int k = 0; k < m; ++k)
    {
        // Copied out first, because each output below needs every input and overwrites one of
        // their slots.
        for (int j = 0; j < radix; ++j)
            t[j] = multiply (out[k + j * m], twiddles[(size_t) (j * k * twiddleStride)]);

        for (int r = 0; r < radix; ++r)
        {
            Complex sum = t[0];
            // The modulo keeps the index inside the table: radix 7 with j = 3, r = 5 gives 15 % 7
            // = 1.
            for (int j = 1; j < radix; ++j)
                sum += multiply (t[j], twiddles[(size_t) ((j * r) % radix * rootStride)]);

            out[k + r * m] = sum;
        }
    }
}

// Tries each size in turn: 13 gives 15, or 16 when it must be even.
int MixedRadixFft::fastSizeAtLeast (int minimumSize, bool mustBeEven) noexcept
{
    for (int n = std::max (1, minimumSize);; ++n)
        if (hasOnlyFactors235 (n) && (! mustBeEven || n % 2 == 0))
            return n;
}

} // namespace stft
