#pragma once

#include "fast_math/FastTanh.h"

#include <array>
#include <type_traits>

namespace neural
{
/** Element-wise hyperbolic tangent with the fast approximation (largest error about 3.5e-7). */
template <typename T, int Size>
class TanhActivationT
{
    static_assert (std::is_same_v<T, float>, "the layers compute in float");
    static_assert (Size > 0);

public:
    static constexpr int inSize = Size;
    static constexpr int outSize = Size;

    TanhActivationT() { outs.fill (0.0f); }

    void reset() noexcept {}

    void forward (const float* input) noexcept
    {
        for (int k = 0; k < Size; ++k)
            outs[(size_t) k] = fastmath::fastTanh (input[k]);
    }

    const float* getOutputs() const noexcept { return outs.data(); }

private:
    alignas (32) std::array<float, (size_t) Size> outs;
};
} // namespace neural
