/*
 * Checks the half-bin real FFT against a directly summed DFT in double precision, then feeds its
 * bins to the inverse and expects the input back. The forward transform is unscaled, so the
 * inverse has to carry the 1/n.
 */
#include <gtest/gtest.h>
#include "stft/HalfBinRealFft.h"

#include <cmath>
#include <random>

class HalfBinRealFftSizes : public ::testing::TestWithParam<int> {};

TEST_P (HalfBinRealFftSizes, BinsSitHalfABinUpAndTheInverseRestoresTheSignal)
{
    const int n = GetParam();
    std::mt19937 rng ((unsigned) n);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = dist (rng);

    stft::HalfBinRealFft fft (n);
    ASSERT_EQ (fft.getNumBins(), n / 2);
    std::vector<std::complex<float>> bins ((size_t) n / 2);
    fft.forward (x.data(), bins.data());

    // For real input, bin n - 1 - k is the conjugate of bin k, so n / 2 bins hold the whole
    // spectrum.
    for (int k = 0; k < n / 2; ++k)
    {
        std::complex<double> expected;
        for (int t = 0; t < n; ++t)
            expected += (double) x[(size_t) t] * std::polar (1.0, -2.0 * M_PI * (k + 0.5) * t / n);
        ASSERT_LT (std::abs (std::complex<double> (bins[(size_t) k]) - expected), 2.0e-5 * n) << "bin " << k;
    }

    std::vector<float> back ((size_t) n);
    fft.inverse (bins.data(), back.data());
    for (int t = 0; t < n; ++t)
        ASSERT_NEAR (back[(size_t) t], x[(size_t) t], 1.0e-5f) << "sample " << t;
}

// All sizes are even; 2 leaves a single bin, and 30 an odd half of 15.
INSTANTIATE_TEST_SUITE_P (Sizes, HalfBinRealFftSizes, ::testing::Values (2, 4, 6, 10, 30, 540, 576, 1152));

TEST (HalfBinRealFft, ASinusoidOnABinCentreFillsOnlyThatBin)
{
    const int n = 576, bin = 37;
    std::vector<float> x ((size_t) n);
    for (int t = 0; t < n; ++t)
        x[(size_t) t] = (float) std::cos (2.0 * M_PI * (bin + 0.5) * t / n);

    stft::HalfBinRealFft fft (n);
    std::vector<std::complex<float>> bins ((size_t) n / 2);
    fft.forward (x.data(), bins.data());

    // The cosine's positive half sums to n / 2 = 288 in bin 37; its mirror falls on bin 538, past
    // the 288 kept.
    for (int k = 0; k < n / 2; ++k)
        EXPECT_NEAR (std::abs (bins[(size_t) k]), k == bin ? n / 2.0f : 0.0f, 1.0e-2f) << "bin " << k;
}
