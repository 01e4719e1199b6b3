#pragma once

#include <algorithm>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
 #define FASTMATH_HAS_X86_KERNELS 1
#else
 #define FASTMATH_HAS_X86_KERNELS 0
#endif

/** Fast hyperbolic tangent and logistic sigmoid for the neural networks of the audio path.

    tanh(x) is approximated by x * P(x^2) / Q(x^2), a rational function with a ninth-order
    numerator and an eighth-order denominator, fitted for the smallest largest error on
    |x| <= 9 (tools/neural_net_fixtures/fit_fast_tanh.py). Beyond 9 the input is clamped: tanh is
    within 3e-8 of 1 there. The largest absolute error against std::tanh over the whole float
    range is 4.1e-7 (3.3e-7 and 3.7e-7 for the AVX2 and AVX-512 forms), most of it float rounding
    of the ratio; the result never leaves [-1, 1], is exactly odd, and is exact in slope at zero.
    NaN stays NaN, so callers can still detect it; +-inf gives +-1.
*/
namespace fastmath
{
namespace detail
{
    inline constexpr float tanhClamp = 9.0f;
    inline constexpr float p1 = 1.338031066e-01f, p2 = 3.494749768e-03f, p3 = 2.059592818e-05f, p4 = 1.333782159e-08f;
    inline constexpr float q1 = 4.671362810e-01f, q2 = 2.587376030e-02f, q3 = 3.284289850e-04f, q4 = 7.769365540e-07f;
}

inline float fastTanh (float x) noexcept
{
    using namespace detail;
    // std::min/std::max return their first argument when a comparison fails: NaN passes through.
    x = std::max (std::min (x, tanhClamp), -tanhClamp);

    const float y = x * x;
    const float num = (((p4 * y + p3) * y + p2) * y + p1) * y + 1.0f;
    const float den = (((q4 * y + q3) * y + q2) * y + q1) * y + 1.0f;
    const float r = x * num / den;
    return std::max (std::min (r, 1.0f), -1.0f);
}

/** 1 / (1 + e^-x), through tanh: sigmoid(x) = (1 + tanh(x / 2)) / 2. Largest error about 2.1e-7. */
inline float fastSigmoid (float x) noexcept
{
    return 0.5f + 0.5f * fastTanh (0.5f * x);
}

/** Four lanes at once with the compiler's generic vectors (SSE2 on baseline x86-64, scalar code
    elsewhere); same arithmetic as fastTanh(). */
using Float4 = float __attribute__ ((vector_size (16)));

inline Float4 fastTanh (Float4 x) noexcept
{
    using namespace detail;
    // Conditions that are false for NaN keep x, so NaN passes through.
    x = x > tanhClamp ? Float4 {} + tanhClamp : x;
    x = x < -tanhClamp ? Float4 {} - tanhClamp : x;

    const Float4 y = x * x;
    const Float4 num = (((p4 * y + p3) * y + p2) * y + p1) * y + 1.0f;
    const Float4 den = (((q4 * y + q3) * y + q2) * y + q1) * y + 1.0f;
    Float4 r = x * num / den;
    r = r > 1.0f ? Float4 {} + 1.0f : r;
    return r < -1.0f ? Float4 {} - 1.0f : r;
}

#if FASTMATH_HAS_X86_KERNELS
/** Eight lanes at once, for code compiled with the AVX2 and FMA target attributes. Same
    approximation as fastTanh(); differs from it only by rounding (fused multiply-adds). */
namespace avx2
{
    __attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 tanh (__m256 x) noexcept
    {
        using namespace detail;
        const __m256 limit = _mm256_set1_ps (tanhClamp);
        // min/max return their second operand when the first is NaN: keep x second so NaN survives.
        x = _mm256_max_ps (_mm256_sub_ps (_mm256_setzero_ps(), limit), x);
        x = _mm256_min_ps (limit, x);

        const __m256 y = _mm256_mul_ps (x, x);
        const __m256 one = _mm256_set1_ps (1.0f);
        __m256 num = _mm256_fmadd_ps (_mm256_set1_ps (p4), y, _mm256_set1_ps (p3));
        num = _mm256_fmadd_ps (num, y, _mm256_set1_ps (p2));
        num = _mm256_fmadd_ps (num, y, _mm256_set1_ps (p1));
        num = _mm256_fmadd_ps (num, y, one);
        __m256 den = _mm256_fmadd_ps (_mm256_set1_ps (q4), y, _mm256_set1_ps (q3));
        den = _mm256_fmadd_ps (den, y, _mm256_set1_ps (q2));
        den = _mm256_fmadd_ps (den, y, _mm256_set1_ps (q1));
        den = _mm256_fmadd_ps (den, y, one);

        const __m256 r = _mm256_div_ps (_mm256_mul_ps (x, num), den);
        return _mm256_min_ps (one, _mm256_max_ps (_mm256_sub_ps (_mm256_setzero_ps(), one), r));
    }

    __attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 sigmoid (__m256 x) noexcept
    {
        const __m256 half = _mm256_set1_ps (0.5f);
        return _mm256_fmadd_ps (half, tanh (_mm256_mul_ps (half, x)), half);
    }

    /** A value the compiler must keep in a register. A constant shared by several vectors is then
        loaded once, not once per use as a memory operand: in load-bound loops like the network
        step, that matters more than the register it takes. */
    __attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 inRegister (__m256 v) noexcept
    {
        asm ("" : "+x" (v));
        return v;
    }

    /** t[k] = 2^t[k] for N vectors, t clamped to [-limit, limit], within 2e-7 relative: a
        fifth-order polynomial of the fraction with round(t) added to its exponent. NaN stays NaN.
        Five FMAs, against ten multiplies and FMAs for tanh(): for code bound by the multiply
        ports, like the network step, as the rest (rounding, integer work, the division) runs on
        other units. Several vectors at a time share each constant. */
    template <int N>
    __attribute__ ((target ("avx2,fma"), always_inline)) inline void exp2 (__m256* t, float limit) noexcept
    {
        const __m256 high = inRegister (_mm256_set1_ps (limit)), low = inRegister (_mm256_set1_ps (-limit));
        __m256 fraction[N];
        __m256i exponent[N];
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
        {
            const __m256 x = _mm256_min_ps (high, _mm256_max_ps (low, t[k])); // t second: NaN survives
            const __m256 n = _mm256_round_ps (x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            fraction[k] = _mm256_sub_ps (x, n); // [-0.5, 0.5]
            // round(t) goes into the exponent bits. For NaN the conversion gives 0x80000000, which
            // the shift turns into 0: a NaN passes unchanged.
            exponent[k] = _mm256_slli_epi32 (_mm256_cvtps_epi32 (n), 23);
        }

        const __m256 c5 = inRegister (_mm256_set1_ps (1.3266970636e-03f)), c4 = inRegister (_mm256_set1_ps (9.6754599362e-03f));
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
            t[k] = _mm256_fmadd_ps (c5, fraction[k], c4);

        for (float coefficient : { 5.5507425219e-02f, 2.4022121727e-01f, 6.9314694405e-01f, 1.0000001192e+00f })
        {
            const __m256 ck = inRegister (_mm256_set1_ps (coefficient));
#pragma GCC unroll 4
            for (int k = 0; k < N; ++k)
                t[k] = _mm256_fmadd_ps (t[k], fraction[k], ck);
        }

#pragma GCC unroll 4
        for (int k = 0; k < N; ++k)
            t[k] = _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (t[k]), exponent[k]));
    }

    /** 2^t for t clamped to [-64, 64] (see above). */
    __attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 exp2 (__m256 t) noexcept
    {
        exp2<1> (&t, 64.0f);
        return t;
    }

    /** tanh(x) as 1 - 2 / (1 + e^2x): within 3e-7 absolute, in [-1, 1]; NaN stays NaN. */
    __attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 tanhByExp2 (__m256 x) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 e = exp2 (_mm256_mul_ps (x, _mm256_set1_ps (2.8853900818f))); // 2 log2(e)
        return _mm256_sub_ps (one, _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (one, e)));
    }

    /** 1 / (1 + e^-x): within 2e-7 absolute, in [0, 1]; NaN stays NaN. */
    __attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 sigmoidByExp2 (__m256 x) noexcept
    {
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 e = exp2 (_mm256_mul_ps (x, _mm256_set1_ps (-1.4426950409f))); // -log2(e)
        return _mm256_div_ps (one, _mm256_add_ps (one, e));
    }
}

/** Sixteen lanes at once, for code compiled with the AVX-512F target attribute. The reciprocal
    estimate refined by one Newton step is as exact as a division here. */
namespace avx512
{
    __attribute__ ((target ("avx512f,avx2,fma"), always_inline)) inline __m512 tanh (__m512 x) noexcept
    {
        using namespace detail;
        const __m512 limit = _mm512_set1_ps (tanhClamp);
        x = _mm512_max_ps (_mm512_sub_ps (_mm512_setzero_ps(), limit), x);
        x = _mm512_min_ps (limit, x);

        const __m512 y = _mm512_mul_ps (x, x);
        const __m512 one = _mm512_set1_ps (1.0f);
        __m512 num = _mm512_fmadd_ps (_mm512_set1_ps (p4), y, _mm512_set1_ps (p3));
        num = _mm512_fmadd_ps (num, y, _mm512_set1_ps (p2));
        num = _mm512_fmadd_ps (num, y, _mm512_set1_ps (p1));
        num = _mm512_fmadd_ps (num, y, one);
        __m512 den = _mm512_fmadd_ps (_mm512_set1_ps (q4), y, _mm512_set1_ps (q3));
        den = _mm512_fmadd_ps (den, y, _mm512_set1_ps (q2));
        den = _mm512_fmadd_ps (den, y, _mm512_set1_ps (q1));
        den = _mm512_fmadd_ps (den, y, one);

        __m512 inv = _mm512_rcp14_ps (den);
        inv = _mm512_mul_ps (inv, _mm512_fnmadd_ps (den, inv, _mm512_set1_ps (2.0f)));
        const __m512 r = _mm512_mul_ps (_mm512_mul_ps (x, num), inv);
        return _mm512_min_ps (one, _mm512_max_ps (_mm512_sub_ps (_mm512_setzero_ps(), one), r));
    }
}
#endif
} // namespace fastmath
