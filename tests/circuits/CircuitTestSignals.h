#pragma once

// Test signals shared by the circuit tests.

#include <cmath>
#include <vector>

namespace circuit_test
{
inline constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double frequency, double level, double rate, double seconds)
{
    std::vector<float> x (static_cast<size_t> (rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (level * std::sin (twoPi * frequency * i / rate));
    return x;
}

// RMS over the second half, after the filters have settled.
inline double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (x.size() - x.size() / 2));
}

} // namespace circuit_test
