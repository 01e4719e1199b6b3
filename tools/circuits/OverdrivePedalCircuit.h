#pragma once

// Reference overdrive pedal for the pedal models: an op-amp gain stage whose feedback path
// holds anti-parallel silicon diodes (a soft diode clipper acting above about 720 Hz), a
// treble-cut tone filter and an output volume, with the drive pot at 0.2 of its travel.
// Input is the signal after the pedal's input trim.

#include <vector>

namespace tonewick::circuits
{
class OverdrivePedalCircuit
{
public:
    explicit OverdrivePedalCircuit (double sampleRate, double drive = 0.2);

    std::vector<float> render (const std::vector<float>& input) const;

    // Voltage across the feedback diodes for a branch voltage u (solves v + a sinh(v/nVt) = u).
    static double diodeFeedback (double u, double feedbackResistance);

private:
    double sampleRate;
    double drive;
};
} // namespace tonewick::circuits
