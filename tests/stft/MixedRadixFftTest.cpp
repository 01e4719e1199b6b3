/*
 * Compares the forward transform with a direct double-precision sum over the same seeded noise,
 * then inverts the spectrum and expects the input back. The forward check has to come first,
 * because the inverse overwrites the spectrum. A second test pins the transform size chosen for a
 * given minimum.
 */
#include <gtest/gtest.h>
#include "stft/MixedRadixFft.h"

#include <cmath>
#include <random>

namespace
{
using Complex = std::complex<float>;

std::vector<Complex> randomSignal (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<Complex> x ((size_t) n);
    for (auto& v : x)
        v = { dist (rng), dist (rng) };
    return x;
}

std::vector<Complex> naiveDft (const std::vector<Complex>& x)
{
    const auto n = x.size();
    std::vector<Complex> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        // k * t is reduced modulo n in integers, so the angle stays below one turn and keeps its
        // precision: for n = 8, k = 3 and t = 5 the product 15 becomes 7.
        for (size_t t = 0; t < n; ++t)
            sum += std::complex<double> (x[t]) * std::polar (1.0, -2.0 * M_PI * (double) ((k * t) % n) / (double) n);
        out[k] = Complex (sum);
    }
    return out;
}
} // namespace

// Sizes cover every butterfly: radix 4, 2, 3, 5, a generic prime (7, 23) and a size of 1.
class MixedRadixFftSizes : public ::testing::TestWithParam<int> {};

TEST_P (MixedRadixFftSizes, MatchesTheDirectDftAndInvertsExactly)
{
    const int n = GetParam();
    const auto x = randomSignal (n, (unsigned) n);
    const auto expected = naiveDft (x);

    stft::MixedRadixFft fft (n);
    std::vector<Complex> spectrum ((size_t) n);
    fft.forward (x.data(), spectrum.data());

    const float tolerance = 2.0e-5f * (float) n;
    for (int k = 0; k < n; ++k)
        ASSERT_LT (std::abs (spectrum[(size_t) k] - expected[(size_t) k]), tolerance) << "bin " << k;

    fft.inverseInPlace (spectrum.data());
    for (int i = 0; i < n; ++i)
        ASSERT_LT (std::abs (spectrum[(size_t) i] - x[(size_t) i]), 1.0e-5f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Sizes, MixedRadixFftSizes,
                          ::testing::Values (1, 2, 3, 4, 5, 7, 8, 12, 23, 30, 64, 270, 288, 529, 576, 1152));

TEST (MixedRadixFft, FastSizeIsTheNextProductOfTwoThreeAndFive)
{
    struct Case { int minimum; bool even; int expected; };
    // 15 is itself 3 * 5, but an even size is asked for, so the answer is 16; 25 may stay because
    // odd sizes are allowed there. A minimum of 0 gives the smallest even size.
    for (const auto& c : { Case { 529, true, 540 }, Case { 576, true, 576 }, Case { 1152, true, 1152 },
                           Case { 1058, true, 1080 }, Case { 7, false, 8 }, Case { 15, true, 16 },
                           Case { 25, false, 25 }, Case { 0, true, 2 } })
        EXPECT_EQ (stft::MixedRadixFft::fastSizeAtLeast (c.minimum, c.even), c.expected) << c.minimum;
}
