#pragma once

#include "fast_math/FastTanh.h"

#include <array>
#include <type_traits>

namespace neural
{
/** Element-wise hyperbolic tangent with the fast approximation (largest error 4.1e-7). */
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

    void copyStateFrom (const TanhActivationT& other) noexcept { outs = other.outs; }

    void forward (const float* input) noexcept
    {
        // Four lanes at a time (SSE2 on baseline x86-64), then the remainder one by one.
        constexpr int whole = Size / 4 * 4;
        for (int k = 0; k < whole; k += 4)
        {
            fastmath::Float4 x;
            __builtin_memcpy (&x, input + k, sizeof (x));
            const auto y = fastmath::fastTanh (x);
            __builtin_memcpy (outs.data() + k, &y, sizeof (y));
        }
        for (int k = whole; k < Size; ++k)
            outs[(size_t) k] = fastmath::fastTanh (input[k]);
    }

    const float* getOutputs() const noexcept { return outs.data(); }

private:
    alignas (32) std::array<float, (size_t) Size> outs;
};
} // namespace neural
