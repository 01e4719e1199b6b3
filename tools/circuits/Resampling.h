#pragma once

// Integer-factor oversampling for the offline reference renders: a linear-phase windowed-sinc
// low-pass used both as the interpolator and as the decimator, delay compensated, so the
// nonlinear stages run at a rate where their harmonics do not fold back into the audio band.

#include <vector>

namespace tonewick::circuits
{
class Oversampler
{
public:
    explicit Oversampler (int factor);

    int getFactor() const { return factor; }

    std::vector<double> up (const std::vector<float>& input) const;
    std::vector<float> down (const std::vector<double>& input) const;

private:
    int factor;
    std::vector<double> taps; // odd length, centred
};
} // namespace tonewick::circuits
