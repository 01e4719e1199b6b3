#include "partitioned_convolution/Kernels.h"

// The build targets baseline x86-64; these loops are also compiled for AVX2/FMA and picked at
// load time on processors that have it.
// Not under ThreadSanitizer: the clones' resolver runs while the program is relocated, before
// the sanitizer's runtime has started, and crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
 #define PC_MULTIVERSION __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define PC_MULTIVERSION
#endif

namespace partitioned_convolution::kernels
{
PC_MULTIVERSION void directForm (const float* __restrict reversedTaps, const float* __restrict signal, float* __restrict out,
                                  int count, int taps) noexcept
{
    // Outputs in runs of 32 (four AVX2 registers), each summing its taps in order: no
    // horizontal sums, and each tap is loaded once per run.
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        float acc[32] = {};
        for (int t = 0; t < taps; ++t)
        {
            const float h = reversedTaps[t];
            for (int k = 0; k < 32; ++k)
                acc[k] += h * signal[i + t + k];
        }
        for (int k = 0; k < 32; ++k)
            out[i + k] = acc[k];
    }

    for (; i + 8 <= count; i += 8)
    {
        float acc[8] = {};
        for (int t = 0; t < taps; ++t)
        {
            const float h = reversedTaps[t];
            for (int k = 0; k < 8; ++k)
                acc[k] += h * signal[i + t + k];
        }
        for (int k = 0; k < 8; ++k)
            out[i + k] = acc[k];
    }

    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int t = 0; t < taps; ++t)
            sum += reversedTaps[t] * signal[i + t];
        out[i] = sum;
    }
}

PC_MULTIVERSION void complexMultiplyAdd (float* __restrict accRe, float* __restrict accIm,
                                         const float* __restrict xRe, const float* __restrict xIm,
                                         const float* __restrict hRe, const float* __restrict hIm, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        accRe[i] += xRe[i] * hRe[i] - xIm[i] * hIm[i];
        accIm[i] += xRe[i] * hIm[i] + xIm[i] * hRe[i];
    }
}

PC_MULTIVERSION void addScaled (float* __restrict out, const float* __restrict in, float gain, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] += in[i] * gain;
}
} // namespace partitioned_convolution::kernels
