/*
 * Integrates a one-state nonlinear model of cone excursion with fourth-order Runge-Kutta steps.
 * The same derivative feeds both the full signal render and the randomly sampled training
 * increments, so a change to it alters both together.
 */
#include "SpeakerDriveCircuit.h"

#include "Filters.h"

#include <cmath>
#include <random>

namespace tonewick::circuits
{
namespace
{
    constexpr double excursionLimit = 3.0;      // X
    constexpr double forceFactorWidth = 2.2;    // Xb
    constexpr double restCorner = 2.0 * pi * 1800.0; // w0: the response corner at rest

    // Advances s by h seconds while the drive moves linearly from x0 to x1; equal ends mean a held
    // drive.
    double rk4Step (double x0, double x1, double s, double h)
    {
        const double xm = 0.5 * (x0 + x1);
        const double k1 = SpeakerDriveCircuit::derivative (x0, s);
        const double k2 = SpeakerDriveCircuit::derivative (xm, s + 0.5 * h * k1);
        const double k3 = SpeakerDriveCircuit::derivative (xm, s + 0.5 * h * k2);
        const double k4 = SpeakerDriveCircuit::derivative (x1, s + h * k3);
        return s + h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    }
} // namespace

double SpeakerDriveCircuit::derivative (double drive, double excursion)
{
    const double r = excursion / forceFactorWidth;
    // The response slows away from rest: at an excursion of 2.2 the corner halves, from 1800 Hz to
    // 900 Hz.
    const double w = restCorner / (1.0 + r * r);
    // Motion stops where the excursion equals the limited drive, so a steady drive of 3 settles
    // near 2.28.
    return w * (excursionLimit * std::tanh (drive / excursionLimit) - excursion);
}

double SpeakerDriveCircuit::incrementPerReferenceSample (double drive, double excursion)
{
    constexpr int subSteps = 8;
    const double h = 1.0 / (referenceRate * subSteps);
    double s = excursion;
    for (int i = 0; i < subSteps; ++i)
        s = rk4Step (drive, drive, s, h);
    return s - excursion;
}

std::vector<float> SpeakerDriveCircuit::render (const std::vector<float>& drive, double sampleRate)
{
    constexpr int subSteps = 8;
    const double h = 1.0 / (sampleRate * subSteps);
    std::vector<float> out (drive.size());
    double s = 0.0;
    // The cone starts at rest, and the first sample is reached by a ramp from zero drive.
    double previous = 0.0;
    for (size_t i = 0; i < drive.size(); ++i)
    {
        const double x = drive[i];
        for (int k = 0; k < subSteps; ++k)
        {
            // Each sub-step begins at the drive where the last one ended, so the interpolated
            // drive has no jumps.
            const double a = previous + (x - previous) * k / subSteps;
            const double b = previous + (x - previous) * (k + 1) / subSteps;
            s = rk4Step (a, b, s, h);
        }
        previous = x;
        out[i] = static_cast<float> (s);
    }
    return out;
}

// The generator is local, so the same count and seed repeat the same samples in a given build.
std::vector<SpeakerSample> SpeakerDriveCircuit::sampleField (size_t count, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    std::vector<SpeakerSample> field;
    field.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        // Drives cluster near zero (a cubic spread) but reach +-60; excursions cover the
        // reachable +-X and a margin beyond, so the learnt field always pulls the state back.
        const double u = unit (rng);
        // One sample in four spans the full +-60 and the rest +-15. Cubing favours small drives: u
        // = 0.5 gives 7.5 or 1.875.
        const double drive = 60.0 * u * u * u * (i % 4 == 0 ? 1.0 : 0.25);
        // Every third sample spreads to +-8, the others to +-3.6. As 3 and 4 share no factor, wide
        // excursions meet both wide and narrow drives.
        const double excursion = (i % 3 == 0 ? 8.0 : 3.6) * unit (rng);
        field.push_back ({ static_cast<float> (drive), static_cast<float> (excursion),
                           static_cast<float> (incrementPerReferenceSample (drive, excursion)) });
    }
    return field;
}
} // namespace tonewick::circuits
