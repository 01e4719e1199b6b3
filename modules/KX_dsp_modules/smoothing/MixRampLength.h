#pragma once

#include <cmath>

namespace kx
{
/** The wet/dry mix ramp of the reverbs: floor (rate x 0.01f), the single-precision 0.01 taken as it is. */
inline int mixRampLengthInSamples (double sampleRate) noexcept
{
    return (int) std::floor ((double) (float) sampleRate * (double) 0.01f);
}
} // namespace kx
