#include "KX_dsp_modules/envelope/QuadratureMagnitude.h"

#include <cmath>

namespace
{
// Break frequencies (Hz) of the first-order all-pass sections, alternating between the two
// chains: an equiripple 90-degree network over 20 Hz to 100 kHz of the bilinear transform's
// warped frequency axis (which reaches past 20 kHz at every rate from 44.1 kHz up).
constexpr double breakFrequencies[2 * QuadratureMagnitude::sectionsPerChain] {
    6.35431, 21.5778, 45.316, 86.8869, 162.603, 302.19, 560.461, 1038.85,
    1925.33, 3568.69, 6618.63, 12300.2, 23018.8, 44134.8, 92688.0, 314747.0
};

float flushDenormal (float x) noexcept { return std::abs (x) < 1.0e-20f ? 0.0f : x; }
} // namespace

void QuadratureMagnitude::prepare (double sampleRate) noexcept
{
    const auto pi = 3.14159265358979323846;
    for (int i = 0; i < 2 * sectionsPerChain; ++i)
    {
        // Analogue (p - s) / (p + s) through the bilinear transform: (a + z^-1) / (1 + a z^-1).
        const auto c = pi * breakFrequencies[i] / sampleRate;
        auto& chain = i % 2 == 0 ? inPhase : quadrature;
        chain.coefficients[(size_t) (i / 2)] = (float) ((c - 1.0) / (c + 1.0));
    }
    reset();
}

void QuadratureMagnitude::reset() noexcept
{
    for (auto* chain : { &inPhase, &quadrature })
    {
        chain->inputs.fill (0.0f);
        chain->outputs.fill (0.0f);
    }
}

float QuadratureMagnitude::Chain::process (float x) noexcept
{
    for (size_t k = 0; k < coefficients.size(); ++k)
    {
        const auto y = coefficients[k] * (x - outputs[k]) + inputs[k];
        inputs[k] = x;
        outputs[k] = flushDenormal (y);
        x = outputs[k];
    }
    return x;
}

float QuadratureMagnitude::process (float x) noexcept
{
    const auto a = inPhase.process (x);
    const auto b = quadrature.process (x);
    return std::sqrt (a * a + b * b);
}

void QuadratureMagnitude::processInPlace (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = process (samples[i]);

    // An overflowing input would leave the chains infinite for good: start them afresh.
    if (numSamples > 0 && ! std::isfinite (samples[numSamples - 1]))
        reset();
}
