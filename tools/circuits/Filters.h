#pragma once

// Small analogue-prototype filters for the reference circuits. Every design goes through the
// bilinear transform with pre-warping, so a circuit sounds the same at every rate it runs at.

#include <cmath>

namespace tonewick::circuits
{
constexpr double pi = 3.14159265358979323846;

// Transposed direct form II biquad in double precision.
class Biquad
{
public:
    void setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        nb0 = b0 / a0; nb1 = b1 / a0; nb2 = b2 / a0;
        na1 = a1 / a0; na2 = a2 / a0;
    }

    double process (double x)
    {
        const double y = nb0 * x + z1;
        z1 = nb1 * x - na1 * y + z2;
        z2 = nb2 * x - na2 * y;
        return y;
    }

    void reset() { z1 = z2 = 0.0; }

    // Magnitude of the response at frequency f for sample rate fs.
    double magnitudeAt (double f, double fs) const;

    static Biquad lowPass (double fc, double q, double fs);
    static Biquad highPass (double fc, double q, double fs);
    static Biquad onePoleLowPass (double fc, double fs);
    static Biquad onePoleHighPass (double fc, double fs);
    static Biquad peak (double fc, double q, double gainDb, double fs);
    static Biquad lowShelf (double fc, double q, double gainDb, double fs);
    static Biquad highShelf (double fc, double q, double gainDb, double fs);

private:
    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na1 = 0.0, na2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};
} // namespace tonewick::circuits
