/*
 * Measures fast approximations of tanh, the logistic function and exp2 against the
 * double-precision standard library. Errors are taken over bit patterns spread across the float
 * range, over dense sweeps of the curved part, or both, and special values are checked separately.
 * The vector kernels are compiled through per-function target attributes, so the tests must ask
 * the processor for support before calling them.
 */
#include "fast_math/FastTanh.h"
#include "neural_net/cpu/KernelSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// Every 1021st bit pattern of the float range (about 4.2 million values, all exponents and both
// signs), skipping NaNs: enough to find the largest error of a smooth approximation.
std::vector<float> sampledFloats()
{
    std::vector<float> values;
    // 2^32 / 1021 rounds down to 4206628, and starting at pattern 0 adds one more, so this is
    // enough for one allocation even before NaNs are skipped.
    values.reserve ((1ull << 32) / 1021 + 1);
    // The counter is 64 bits wide because a 32-bit one would wrap before reaching 2^32 and the
    // loop would never end. Neither infinity falls on this grid; SpecialValues covers them.
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 1021)
    {
        const auto x = std::bit_cast<float> ((std::uint32_t) bits);
        if (! std::isnan (x))
            values.push_back (x);
    }
    return values;
}

#if FASTMATH_HAS_X86_KERNELS
// Handles whole groups of 8 only and leaves any remainder of out untouched, so callers pass a
// suitable multiple. Loads and stores are unaligned because a vector's storage need not be 32-byte
// aligned.
__attribute__ ((target ("avx2,fma"))) void tanhAvx2 (const float* in, float* out, size_t n)
{
    for (size_t i = 0; i + 8 <= n; i += 8)
        _mm256_storeu_ps (out + i, fastmath::avx2::tanh (_mm256_loadu_ps (in + i)));
}

__attribute__ ((target ("avx512f,avx2,fma"))) void tanhAvx512 (const float* in, float* out, size_t n)
{
    for (size_t i = 0; i + 16 <= n; i += 16)
        _mm512_storeu_ps (out + i, fastmath::avx512::tanh (_mm512_loadu_ps (in + i)));
}
#endif

// Runs over approx, which may be shorter than x when the tail was cut to whole vector groups.
double largestError (const std::vector<float>& x, const std::vector<float>& approx)
{
    double worst = 0.0;
    for (size_t i = 0; i < approx.size(); ++i)
        worst = std::max (worst, std::abs ((double) approx[i] - std::tanh ((double) x[i])));
    return worst;
}
} // namespace

TEST (FastTanh, LargestErrorOverTheFloatRangeIsBelow5e7)
{
    const auto x = sampledFloats();
    std::vector<float> scalar (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        scalar[i] = fastmath::fastTanh (x[i]);

    const double scalarError = largestError (x, scalar);
    EXPECT_LT (scalarError, 5.0e-7);
    // Floats just below 1 are about 6e-8 apart, so rounding alone costs up to 3e-8. A smaller
    // worst error would mean the comparison was not measuring anything.
    EXPECT_GT (scalarError, 1.0e-8); // the check itself works

    for (size_t i = 0; i < x.size(); ++i)
    {
        // ASSERT stops at the first bad sample instead of reporting millions.
        ASSERT_LE (std::abs (scalar[i]), 1.0f) << x[i];
        ASSERT_EQ (scalar[i], -fastmath::fastTanh (-x[i])) << "not odd at " << x[i];
    }

#if FASTMATH_HAS_X86_KERNELS
    if (neural::cpuHasAvx2AndFma())
    {
        // Rounded down to a multiple of 16, which suits both the 8-wide and the 16-wide loop; an
        // unfilled tail would stay 0 and count as a large error.
        std::vector<float> vector (x.size() / 16 * 16);
        tanhAvx2 (x.data(), vector.data(), vector.size());
        EXPECT_LT (largestError (x, vector), 5.0e-7);

        if (neural::cpuHasAvx512())
        {
            tanhAvx512 (x.data(), vector.data(), vector.size());
            EXPECT_LT (largestError (x, vector), 5.0e-7);
        }
    }
#endif
}

TEST (FastTanh, SpecialValues)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // 1e-30 must come back as itself: the absolute bound of the previous test would also accept 0.
    // At 20, tanh differs from 1 by about 8.5e-18, far too little for a float to show.
    const struct { float x, expected; } cases[] = {
        { 0.0f, 0.0f }, { 1.0e-30f, 1.0e-30f }, { 20.0f, 1.0f }, { -20.0f, -1.0f },
        { inf, 1.0f }, { -inf, -1.0f }, { std::numeric_limits<float>::max(), 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (fastmath::fastTanh (c.x), c.expected) << c.x;

    // Needs its own check because NaN compares equal to nothing, itself included.
    EXPECT_TRUE (std::isnan (fastmath::fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (FastTanh, SigmoidFollowsTheLogisticFunction)
{
    double worst = 0.0;
    // Rounding builds up in x as it is stepped, but the reference uses the same x, so it adds no
    // error.
    for (float x = -40.0f; x <= 40.0f; x += 0.001f)
        worst = std::max (worst, std::abs ((double) fastmath::fastSigmoid (x) - 1.0 / (1.0 + std::exp (-(double) x))));
    EXPECT_LT (worst, 2.5e-7);
}

#if FASTMATH_HAS_X86_KERNELS
namespace
{
// The AVX2 exp2-based forms, one lane at a time; they are compiled for AVX2 and run only where
// the processor has it.
enum class Exp2Form { exp2, tanh, sigmoid };

// Fills all lanes with x and returns the lowest. Vector types stay inside, so callers need not be
// compiled for AVX2.
__attribute__ ((target ("avx2,fma"))) float exp2Form (Exp2Form form, float x)
{
    const __m256 v = _mm256_set1_ps (x);
    const __m256 r = form == Exp2Form::exp2 ? fastmath::avx2::exp2 (v)
                   : form == Exp2Form::tanh ? fastmath::avx2::tanhByExp2 (v)
                                            : fastmath::avx2::sigmoidByExp2 (v);
    return _mm256_cvtss_f32 (r);
}
} // namespace

TEST (FastTanh, Exp2FormsStayWithinTheirErrorsAndKeepNaN)
{
    if (! neural::cpuHasAvx2AndFma())
        GTEST_SKIP() << "no AVX2/FMA";

    const struct
    {
        // The error of exp2 is relative because its results span 2^-64 to 2^64; the other two stay
        // within 1 in magnitude, so an absolute bound suits them.
        Exp2Form form;
        double (*reference) (double);
        bool relative;
        double bound;
        float low, high; // beyond these, the sampled float range is checked against the limits
    } cases[] = {
        { Exp2Form::exp2, [] (double t) { return std::exp2 (t); }, true, 2.5e-7, -64.0f, 64.0f },
        { Exp2Form::tanh, [] (double x) { return std::tanh (x); }, false, 2.5e-7, -40.0f, 40.0f },
        { Exp2Form::sigmoid, [] (double x) { return 1.0 / (1.0 + std::exp (-x)); }, false, 1.5e-7, -40.0f, 40.0f },
    };

    const auto x = sampledFloats();
    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (float v : x)
        {
            // Only the reference sees the clamped value; the form gets v itself. So exp2 of 1000
            // is expected to saturate at 2^64, while tanh and sigmoid have already reached their
            // limits to within about 4e-18 at 40.
            const auto clamped = std::clamp (v, c.low, c.high);
            const auto exact = c.reference ((double) clamped);
            const auto error = std::abs ((double) exp2Form (c.form, v) - exact);
            worst = std::max (worst, c.relative ? error / exact : error);
        }
        for (float v = c.low; v <= c.high; v += 1.0e-3f) // densely where the curve bends
        {
            const auto exact = c.reference ((double) v);
            const auto error = std::abs ((double) exp2Form (c.form, v) - exact);
            worst = std::max (worst, c.relative ? error / exact : error);
        }
        EXPECT_LT (worst, c.bound) << (int) c.form;
        EXPECT_GT (worst, 1.0e-9) << (int) c.form; // the check itself works

        EXPECT_TRUE (std::isnan (exp2Form (c.form, std::numeric_limits<float>::quiet_NaN()))) << (int) c.form;
        // A NaN with a payload in its low bits must not become a number either.
        EXPECT_TRUE (std::isnan (exp2Form (c.form, std::bit_cast<float> (0x7fc001ffu)))) << (int) c.form;
    }

    EXPECT_EQ (exp2Form (Exp2Form::tanh, 0.0f), 0.0f);
    EXPECT_EQ (exp2Form (Exp2Form::tanh, std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (exp2Form (Exp2Form::tanh, -std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (exp2Form (Exp2Form::sigmoid, std::numeric_limits<float>::infinity()), 1.0f);
    // Exact zero is not required here: a form that bounds its input leaves a tiny positive result,
    // and 1e-18 corresponds to an input of about -41.4.
    EXPECT_LT (exp2Form (Exp2Form::sigmoid, -std::numeric_limits<float>::infinity()), 1.0e-18f);
}
#endif
