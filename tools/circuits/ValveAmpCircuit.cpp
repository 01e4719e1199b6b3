#include "ValveAmpCircuit.h"

#include "Filters.h"
#include "Resampling.h"

#include <cmath>

namespace tonewick::circuits
{
namespace
{
    constexpr double triodeBias = 0.35;
}

double ValveAmpCircuit::triode (double v)
{
    const double t = std::tanh (triodeBias);
    return (std::tanh (v + triodeBias) - t) / (1.0 - t * t);
}

ValveAmpCircuit::ValveAmpCircuit (double rate, double gainPot) : sampleRate (rate), gain (gainPot) {}

std::vector<float> ValveAmpCircuit::render (const std::vector<float>& input) const
{
    const Oversampler oversampler (sampleRate < 120000.0 ? 2 : 1);
    const double fs = sampleRate * oversampler.getFactor();
    auto x = oversampler.up (input);

    // Stage 1: input coupling, partly bypassed cathode (less gain in the lows).
    auto inputCoupling = Biquad::onePoleHighPass (25.0, fs);
    auto cathode1 = Biquad::lowShelf (180.0, 0.6, -6.0, fs);
    auto miller1 = Biquad::onePoleLowPass (14000.0, fs);

    // Gain pot with bright cap: the cap passes treble around the pot, most audible when low.
    auto coupling1 = Biquad::onePoleHighPass (30.0, fs);
    const double potLevel = 0.08 + 3.5 * gain * gain;
    auto bright = Biquad::highShelf (1400.0, 0.55, 9.0 * (1.0 - gain) * (1.0 - gain), fs);

    // Stage 2 and 3: a tighter coupling high-pass between them, Miller roll-off.
    auto cathode2 = Biquad::lowShelf (250.0, 0.6, -4.0, fs);
    auto miller2 = Biquad::onePoleLowPass (9000.0, fs);
    auto coupling2 = Biquad::onePoleHighPass (70.0, fs);
    auto miller3 = Biquad::onePoleLowPass (11000.0, fs);
    auto coupling3 = Biquad::onePoleHighPass (20.0, fs);

    // Passive tone stack at its usual settings: scooped mids, a little insertion loss.
    auto stackLow = Biquad::lowShelf (120.0, 0.7, 2.0, fs);
    auto stackMid = Biquad::peak (550.0, 0.6, -6.0, fs);
    auto stackHigh = Biquad::highShelf (2800.0, 0.7, 3.0, fs);

    // Output transformer: low and high roll-off.
    auto transformerLow = Biquad::highPass (55.0, 0.6, fs);
    auto transformerHigh = Biquad::lowPass (8500.0, 0.65, fs);

    for (auto& v : x)
    {
        double s = miller1.process (cathode1.process (inputCoupling.process (v)));
        s = -triode (1.6 * s);

        s = bright.process (coupling1.process (s)) * potLevel;
        s = miller2.process (cathode2.process (s));
        s = -triode (4.0 * s);

        s = miller3.process (coupling2.process (s));
        s = -triode (1.8 * s);

        s = stackHigh.process (stackMid.process (stackLow.process (coupling3.process (s)))) * 0.45;

        // Push-pull: symmetric, the phase inverter keeps the polarity.
        s = std::tanh (1.4 * s);
        v = 0.35 * transformerHigh.process (transformerLow.process (s));
    }
    return oversampler.down (x);
}
} // namespace tonewick::circuits
