#pragma once

#include <cmath>
#include <limits>

namespace neural
{
/** A weight as stored by the layers: denormal values become zero, since every product with
    them would take the processor's slow path on each step and they contribute nothing audible. */
inline float withoutDenormal (float v) noexcept
{
    return std::abs (v) < std::numeric_limits<float>::min() ? 0.0f : v;
}
} // namespace neural
