#pragma once

// Reference loudspeaker dynamics for the speaker-drive network: the cone's excursion s follows
// the drive x through a first-order system
//     ds/dt = w(s) (X tanh(x / X) - s),    w(s) = w0 / (1 + (s / Xb)^2)
// The suspension limits the excursion to about X, and the force factor falls as the cone
// leaves its rest position, so large excursions respond more slowly: a level-dependent
// compression and softening of the top end. The network learns the state increment per
// 96 kHz sample, which the drive then scales to the host rate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonewick::circuits
{
struct SpeakerSample
{
    float drive, excursion, increment;
};

class SpeakerDriveCircuit
{
public:
    static constexpr double referenceRate = 96000.0;

    // ds/dt, in excursion units per second.
    static double derivative (double drive, double excursion);

    // Exact (sub-stepped) change of the excursion over one 96 kHz sample with the drive held.
    static double incrementPerReferenceSample (double drive, double excursion);

    // Excursion for a drive signal at the given rate (drive interpolated linearly inside a
    // sample, fourth-order Runge-Kutta with sub-steps).
    static std::vector<float> render (const std::vector<float>& drive, double sampleRate);

    // Random (drive, excursion) pairs over the region the drive visits and a margin around it,
    // with the increment the network must produce at each.
    static std::vector<SpeakerSample> sampleField (size_t count, uint32_t seed);
};
} // namespace tonewick::circuits
