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

// Third-order section from an analogue prototype (b3 s^3 + b2 s^2 + b1 s + b0) /
// (a3 s^3 + a2 s^2 + a1 s + a0), s in rad/s, coefficients in ascending powers, through the plain bilinear transform (meant for
// oversampled rates, where the warping of the audio band is small). Transposed direct form II.
class ThirdOrderFilter
{
public:
    ThirdOrderFilter (const double (&analogueB)[4], const double (&analogueA)[4], double fs);

    double process (double x)
    {
        const double y = b[0] * x + z[0];
        z[0] = b[1] * x - a[1] * y + z[1];
        z[1] = b[2] * x - a[2] * y + z[2];
        z[2] = b[3] * x - a[3] * y;
        return y;
    }

private:
    double b[4] {}, a[4] {}, z[3] {};
};
} // namespace tonewick::circuits
