#pragma once

// Reference guitar valve amplifier for the amplifier models: three common-cathode triode
// stages with asymmetric soft clipping and coupling high-passes, a gain pot with a bright cap
// between the first two, a fixed tone stack, a push-pull power stage with presence and
// the output transformer's band limits. Each triode stage inverts, so the output has the opposite
// polarity of the input (the amplifier module turns it back).

#include <vector>

namespace tonewick::circuits
{
class ValveAmpCircuit
{
public:
    // gain: the gain pot, 0..1; it is also the value the models see as their "gain" input.
    ValveAmpCircuit (double sampleRate, double gain);

    // Renders a whole take, oversampling the nonlinear stages internally.
    std::vector<float> render (const std::vector<float>& input) const;

    // The triode transfer curve: bias-shifted tanh, harder towards grid conduction (positive)
    // than towards cut-off, unity slope at rest.
    static double triode (double v);

private:
    double sampleRate;
    double gain;
};
} // namespace tonewick::circuits
