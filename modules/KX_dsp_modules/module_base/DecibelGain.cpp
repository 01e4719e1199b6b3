#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <cmath>

namespace kx
{
float decibelGain (float decibels) noexcept
{
    // NaN and infinities are corrupt settings, not levels: they silence too.
    if (! (decibels > -100.0f) || ! std::isfinite (decibels))
        return 0.0f;

    constexpr float ceilingDB = 100.0f;
    return std::pow (10.0f, std::fmin (decibels, ceilingDB) / 20.0f);
}
} // namespace kx
