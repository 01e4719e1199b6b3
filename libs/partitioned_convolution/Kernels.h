#pragma once

namespace partitioned_convolution::kernels
{
/** out[i] = sum of reversedTaps[t] * signal[i + t], t < taps, for i < count: a direct-form
    filter over a block, the taps given last first. */
void directForm (const float* reversedTaps, const float* signal, float* out, int count, int taps) noexcept;

/** accRe + i accIm += (xRe + i xIm) (hRe + i hIm), element-wise over n values. */
void complexMultiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                         const float* hRe, const float* hIm, int n) noexcept;

/** out[i] += in[i] * gain. */
void addScaled (float* out, const float* in, float gain, int n) noexcept;
} // namespace partitioned_convolution::kernels
