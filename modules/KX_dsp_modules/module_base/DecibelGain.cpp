#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <cmath>

namespace kx
{
float decibelGain (float decibels) noexcept
{
    return decibelGain (decibels, -100.0f);
}

float decibelGain (float decibels, float silenceDecibels) noexcept
{
    // NaN and infinities are corrupt settings, not levels: they silence too.
    if (! (decibels > silenceDecibels) || ! std::isfinite (decibels))
        return 0.0f;

    return std::pow (10.0f, std::fmin (decibels, decibelGainCeiling) / 20.0f);
}
} // namespace kx
