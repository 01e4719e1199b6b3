#include "ValveAmpCircuit.h"

#include "Filters.h"
#include "Resampling.h"

#include <cmath>

namespace tonewick::circuits
{
namespace
{
    constexpr double triodeBias = 0.35;

    // Gain structure: a gentle first stage (its bias gives the second harmonic at every
    // setting), a gain pot whose level in dB follows the knob (so the drive into the second
    // stage rises evenly from clean to saturated), two hotter stages, and a power stage that
    // compresses the top of the range so the loudness stays nearly level.
    constexpr double stage1Gain = 0.7, stage2Gain = 4.0, stage3Gain = 2.0;
    constexpr double potFloorDb = -21.0, potSpanDb = 40.0, potCurve = 1.15;
    constexpr double brightShelfDb = 6.0;
    constexpr double stackMakeUp = 3.0, powerDrive = 5.0;
    constexpr double outputLevel = 0.074;
    // The power stage's knee: cleaner than a tanh while driven lightly, squarer in saturation.
    constexpr double powerKnee = 2.5;
    // Presence: the power stage's feedback lifts the upper mids it produces, which gives full
    // gain its bite (the tone stack's treble sits a little lower to keep the clean voice).
    constexpr double presenceHz = 1200.0, presenceDb = 3.0;

    // The tone stack's knobs at the amplifier's voicing: treble under a third, mids
    // slightly up, bass at a log pot's mid-point (one tenth of its resistance).
    constexpr double stackTreble = 0.3, stackMid = 0.6, stackBass = 0.1;

    // Passive treble/mid/bass tone stack of the classic British kind (470 pF treble cap, 22 nF
    // bass and mid caps, 33k slope resistor, 1M bass pot, 25k mid pot, 56k between the treble
    // pot and ground), from its analogue third-order transfer function. Knob positions are the pots'
    // wiper fractions.
    ThirdOrderFilter toneStack (double treble, double mid, double bass, double fs)
    {
        const double r1 = 33e3, r2 = 1e6, r3 = 25e3, r4 = 56e3;
        const double c1 = 470e-12, c2 = 22e-9, c3 = 22e-9;
        const double t = treble, m = mid, l = bass;

        const double b1 = t * c1 * r1 + m * c3 * r3 + l * (c1 * r2 + c2 * r2) + (c1 * r3 + c2 * r3);
        const double b2 = t * (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4) - m * m * (c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3)
                          + m * (c1 * c3 * r1 * r3 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3)
                          + l * (c1 * c2 * r1 * r2 + c1 * c2 * r2 * r4 + c1 * c3 * r2 * r4)
                          + l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3)
                          + (c1 * c2 * r1 * r3 + c1 * c2 * r3 * r4 + c1 * c3 * r3 * r4);
        const double c123 = c1 * c2 * c3;
        const double b3 = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - m * m * c123 * (r1 * r3 * r3 + r3 * r3 * r4)
                          + m * c123 * (r1 * r3 * r3 + r3 * r3 * r4) + t * c123 * r1 * r3 * r4
                          - t * m * c123 * r1 * r3 * r4 + t * l * c123 * r1 * r2 * r4;

        const double a1 = (c1 * r1 + c1 * r3 + c2 * r3 + c2 * r4 + c3 * r4) + m * c3 * r3 + l * (c1 * r2 + c2 * r2);
        const double a2 = m * (c1 * c3 * r1 * r3 - c2 * c3 * r3 * r4 + c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3)
                          + l * m * (c1 * c3 * r2 * r3 + c2 * c3 * r2 * r3) - m * m * (c1 * c3 * r3 * r3 + c2 * c3 * r3 * r3)
                          + l * (c1 * c2 * r2 * r4 + c1 * c2 * r1 * r2 + c1 * c3 * r2 * r4 + c2 * c3 * r2 * r4)
                          + (c1 * c2 * r1 * r4 + c1 * c3 * r1 * r4 + c1 * c2 * r3 * r4 + c1 * c2 * r1 * r3
                             + c1 * c3 * r3 * r4 + c2 * c3 * r3 * r4);
        const double a3 = l * m * c123 * (r1 * r2 * r3 + r2 * r3 * r4) - m * m * c123 * (r1 * r3 * r3 + r3 * r3 * r4)
                          + m * c123 * (r3 * r3 * r4 + r1 * r3 * r3 - r1 * r3 * r4) + l * c123 * r1 * r2 * r4
                          + c123 * r1 * r3 * r4;

        return ThirdOrderFilter ({ 0.0, b1, b2, b3 }, { 1.0, a1, a2, a3 }, fs);
    }

    // Push-pull output stage: symmetric soft clipping with a knee of `powerKnee`.
    double powerStage (double v)
    {
        return v / std::pow (1.0 + std::pow (std::abs (v), powerKnee), 1.0 / powerKnee);
    }
} // namespace

double ValveAmpCircuit::triode (double v)
{
    const double t = std::tanh (triodeBias);
    return (std::tanh (v + triodeBias) - t) / (1.0 - t * t);
}

ValveAmpCircuit::ValveAmpCircuit (double rate, double gainPot) : sampleRate (rate), gain (gainPot) {}

std::vector<float> ValveAmpCircuit::render (const std::vector<float>& input) const
{
    // Saturated to nearly a square wave at full gain: at 8x the harmonics that would fold back
    // below 20 kHz lie 80 dB down, so the models learn no aliasing.
    const Oversampler oversampler (sampleRate < 120000.0 ? 8 : 4);
    const double fs = sampleRate * oversampler.getFactor();
    auto x = oversampler.up (input);

    // Stage 1: input coupling, partly bypassed cathode (a little less gain in the lows).
    auto inputCoupling = Biquad::onePoleHighPass (20.0, fs);
    auto cathode1 = Biquad::lowShelf (120.0, 0.6, -3.0, fs);
    auto miller1 = Biquad::onePoleLowPass (14000.0, fs);

    // Gain pot with bright cap: the cap passes treble around the pot, most audible when low.
    auto coupling1 = Biquad::onePoleHighPass (25.0, fs);
    const double potLevel = std::pow (10.0, (potFloorDb + potSpanDb * std::pow (gain, potCurve)) / 20.0);
    auto bright = Biquad::highShelf (1800.0, 0.55, brightShelfDb * (1.0 - gain) * (1.0 - gain), fs);

    // Stages 2 and 3: a tighter coupling high-pass between them, Miller roll-off.
    auto cathode2 = Biquad::lowShelf (200.0, 0.6, -3.0, fs);
    auto miller2 = Biquad::onePoleLowPass (9000.0, fs);
    auto coupling2 = Biquad::onePoleHighPass (45.0, fs);
    auto miller3 = Biquad::onePoleLowPass (10000.0, fs);
    auto coupling3 = Biquad::onePoleHighPass (20.0, fs);

    auto stack = toneStack (stackTreble, stackMid, stackBass, fs);

    // Presence, then the output transformer's low and high roll-off.
    auto transformerLow = Biquad::highPass (40.0, 0.6, fs);
    auto presence = Biquad::highShelf (presenceHz, 0.6, presenceDb, fs);
    auto transformerHigh = Biquad::lowPass (8000.0, 0.65, fs);

    for (auto& v : x)
    {
        double s = miller1.process (cathode1.process (inputCoupling.process (v)));
        s = -triode (stage1Gain * s);

        s = bright.process (coupling1.process (s)) * potLevel;
        s = miller2.process (cathode2.process (s));
        s = -triode (stage2Gain * s);

        s = miller3.process (coupling2.process (s));
        s = -triode (stage3Gain * s);

        s = stack.process (coupling3.process (s)) * stackMakeUp;

        // Push-pull: symmetric, the phase inverter keeps the polarity.
        s = powerStage (powerDrive * s);
        v = outputLevel * transformerHigh.process (transformerLow.process (presence.process (s)));
    }
    return oversampler.down (x);
}
} // namespace tonewick::circuits
