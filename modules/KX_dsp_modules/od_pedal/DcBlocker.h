#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace kx
{
/**
    Second-order high-pass at 1 Hz (Q = 1/sqrt 2), a topology-preserving state-variable filter:
    removes the offset a recurrent network may settle to.

    Runs in double precision: at a 1 Hz cut-off the integrator gains are of the order of 1e-5
    (1e-10 for the low-pass state at 192 kHz), far below what a float state can accumulate.
*/
class DcBlocker
{
public:
    static constexpr double cutoffHz = 1.0;
    static constexpr double q = 0.70710678118654752;

    void prepare (double sampleRate) noexcept
    {
        const auto g = std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        outputStateGain = a1 * (g + k);
        reset();
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    /** Flushes states that have decayed below any audible level, so that they never become
        denormal in a long silence. */
    void snapToZero() noexcept
    {
        if (std::abs (s1) < 1.0e-20)
            s1 = 0.0;
        if (std::abs (s2) < 1.0e-20)
            s2 = 0.0;
    }

    float processSample (float input) noexcept
    {
        const double x = input;
        const double v3 = x - s2;
        const double band = a1 * s1 + a2 * v3;
        const double low = s2 + a2 * s1 + a3 * v3;
        const double high = a1 * v3 - outputStateGain * s1; // x - k band - low
        s1 = 2.0 * band - s1;
        s2 = 2.0 * low - s2;
        return (float) high;
    }

private:
    double k = 1.0 / q, a1 = 1.0, a2 = 0.0, a3 = 0.0, outputStateGain = 0.0;
    double s1 = 0.0, s2 = 0.0;
};
} // namespace kx
