/*
 * Runs a recorded guitar signal through an overdrive stage at a raised sample rate and returns it
 * at the original rate. Each sample passes an input high-pass, a band-limited gain branch whose
 * voltage the diode solver limits, a treble-cut blend and an output high-pass. The solver holds no
 * state, while the filters do and are local to one render, so takes do not influence each other.
 */
#include "OverdrivePedalCircuit.h"

#include "Filters.h"
#include "Resampling.h"

#include <cmath>

namespace tonewick::circuits
{
namespace
{
    constexpr double diodeSaturationCurrent = 2.52e-9;
    constexpr double diodeThermalVoltage = 1.752 * 0.02585; // emission coefficient x kT/q
    constexpr double gainResistor = 4.7e3;
    constexpr double feedbackCapacitor = 51e-12;
} // namespace

// Newton's method on v + a sinh(v / vt) = u. The slope d is at least 1, so the division cannot
// fail, and for positive u both starting guesses lie at or above the root of a convex curve, so
// the iteration descends without overshooting; negative u mirrors this. With 151k and u = 1, the
// guess is about 0.36 rather than 1, which keeps sinh small.
double OverdrivePedalCircuit::diodeFeedback (double u, double feedbackResistance)
{
    const double a = 2.0 * diodeSaturationCurrent * feedbackResistance;
    const double vt = diodeThermalVoltage;
    // Start from the better of the linear and the logarithmic asymptote, then Newton.
    double v = std::abs (u) < 0.1 ? u : std::copysign (std::min (std::abs (u), vt * std::asinh (std::abs (u) / a)), u);
    for (int i = 0; i < 40; ++i)
    {
        const double e = v + a * std::sinh (v / vt) - u;
        const double d = 1.0 + (a / vt) * std::cosh (v / vt);
        const double step = e / d;
        v -= step;
        if (std::abs (step) < 1e-12)
            break;
    }
    return v;
}

OverdrivePedalCircuit::OverdrivePedalCircuit (double rate, double drivePot) : sampleRate (rate), drive (drivePot) {}

std::vector<float> OverdrivePedalCircuit::render (const std::vector<float>& input) const
{
    // Internal rate of at least 176.4 kHz for the clipper.
    const int factor = sampleRate < 60000.0 ? 4 : (sampleRate < 120000.0 ? 2 : 1);
    const Oversampler oversampler (factor);
    const double fs = sampleRate * factor;
    auto x = oversampler.up (input);

    // At drive 0.2 this gives 151k and a branch gain of about 32. The same resistance sets the
    // low-pass below, so more drive also darkens the branch, from about 20.7 kHz here to about 5.7
    // kHz at full drive.
    const double feedbackResistance = 51e3 + drive * 500e3;
    const double branchGain = feedbackResistance / gainResistor;

    auto inputCoupling = Biquad::onePoleHighPass (16.0, fs);
    auto branchHighPass = Biquad::onePoleHighPass (720.0, fs);
    auto branchLowPass = Biquad::onePoleLowPass (1.0 / (2.0 * pi * feedbackResistance * feedbackCapacitor), fs);
    auto toneLowPass = Biquad::onePoleLowPass (723.0, fs);
    auto outputCoupling = Biquad::onePoleHighPass (10.0, fs);
    constexpr double toneTreble = 0.62; // treble left by the tone control, a little past noon
    constexpr double volume = 0.5;

    for (auto& v : x)
    {
        const double in = inputCoupling.process (v);
        const double branch = branchLowPass.process (branchHighPass.process (in) * branchGain);
        // The unclipped input is added to the limited diode voltage, so playing dynamics and lows
        // survive under the distortion.
        const double clipped = in + diodeFeedback (branch, feedbackResistance);
        const double low = toneLowPass.process (clipped);
        // Lows pass at unity, since low equals clipped there, while the far treble falls to 0.62.
        const double toned = low + toneTreble * (clipped - low);
        v = volume * outputCoupling.process (toned);
    }
    return oversampler.down (x);
}
} // namespace tonewick::circuits
