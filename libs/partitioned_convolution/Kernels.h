#pragma once

namespace partitioned_convolution::kernels
{
/** sum of a[i] * b[i], i < n. */
float dotProduct (const float* a, const float* b, int n) noexcept;

/** accRe + i accIm += (xRe + i xIm) (hRe + i hIm), element-wise over n values. */
void complexMultiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                         const float* hRe, const float* hIm, int n) noexcept;

/** out[i] += in[i] * gain. */
void addScaled (float* out, const float* in, float gain, int n) noexcept;
} // namespace partitioned_convolution::kernels
