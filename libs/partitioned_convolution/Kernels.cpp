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
PC_MULTIVERSION float dotProduct (const float* __restrict a, const float* __restrict b, int n) noexcept
{
    // Eight independent sums, so the loop vectorises without reassociating one sum.
    float sums[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            sums[k] += a[i + k] * b[i + k];

    for (; i < n; ++i)
        sums[0] += a[i] * b[i];

    return ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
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
