#include "Filters.h"

#include <complex>

namespace tonewick::circuits
{
namespace
{
    // Bilinear constant pre-warped so the analogue corner lands exactly on fc.
    double warp (double fc, double fs) { return 2.0 * pi * fc / std::tan (pi * fc / fs); }

    // Second-order analogue section (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0), s in rad/s.
    Biquad bilinear2 (double b2, double b1, double b0, double a2, double a1, double a0, double k)
    {
        Biquad f;
        const double k2 = k * k;
        f.setCoefficients (b2 * k2 + b1 * k + b0, 2.0 * (b0 - b2 * k2), b2 * k2 - b1 * k + b0,
                           a2 * k2 + a1 * k + a0, 2.0 * (a0 - a2 * k2), a2 * k2 - a1 * k + a0);
        return f;
    }

    // First-order analogue section (b1 s + b0) / (a1 s + a0).
    Biquad bilinear1 (double b1, double b0, double a1, double a0, double k)
    {
        Biquad f;
        f.setCoefficients (b1 * k + b0, b0 - b1 * k, 0.0, a1 * k + a0, a0 - a1 * k, 0.0);
        return f;
    }
} // namespace

double Biquad::magnitudeAt (double f, double fs) const
{
    const auto z = std::polar (1.0, -2.0 * pi * f / fs);
    const auto num = nb0 + nb1 * z + nb2 * z * z;
    const auto den = 1.0 + na1 * z + na2 * z * z;
    return std::abs (num / den);
}

Biquad Biquad::lowPass (double fc, double q, double fs)
{
    const double w = 2.0 * pi * fc;
    return bilinear2 (0.0, 0.0, 1.0, 1.0 / (w * w), 1.0 / (w * q), 1.0, warp (fc, fs));
}

Biquad Biquad::highPass (double fc, double q, double fs)
{
    const double w = 2.0 * pi * fc;
    return bilinear2 (1.0 / (w * w), 0.0, 0.0, 1.0 / (w * w), 1.0 / (w * q), 1.0, warp (fc, fs));
}

Biquad Biquad::onePoleLowPass (double fc, double fs)
{
    return bilinear1 (0.0, 1.0, 1.0 / (2.0 * pi * fc), 1.0, warp (fc, fs));
}

Biquad Biquad::onePoleHighPass (double fc, double fs)
{
    const double tau = 1.0 / (2.0 * pi * fc);
    return bilinear1 (tau, 0.0, tau, 1.0, warp (fc, fs));
}

Biquad Biquad::peak (double fc, double q, double gainDb, double fs)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * pi * fc;
    const double s2 = 1.0 / (w * w);
    return bilinear2 (s2, a / (w * q), 1.0, s2, 1.0 / (w * q * a), 1.0, warp (fc, fs));
}

Biquad Biquad::lowShelf (double fc, double q, double gainDb, double fs)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * pi * fc;
    const double s2 = 1.0 / (w * w);
    const double sa = std::sqrt (a);
    // H(s) = A (s^2 + sqrt(A)/Q s + A) / (A s^2 + sqrt(A)/Q s + 1), s normalised to w.
    return bilinear2 (a * s2, a * sa / (w * q), a * a, a * s2, sa / (w * q), 1.0, warp (fc, fs));
}

Biquad Biquad::highShelf (double fc, double q, double gainDb, double fs)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * pi * fc;
    const double s2 = 1.0 / (w * w);
    const double sa = std::sqrt (a);
    // H(s) = A (A s^2 + sqrt(A)/Q s + 1) / (s^2 + sqrt(A)/Q s + A), s normalised to w.
    return bilinear2 (a * a * s2, a * sa / (w * q), a, s2, sa / (w * q), a, warp (fc, fs));
}

ThirdOrderFilter::ThirdOrderFilter (const double (&analogueB)[4], const double (&analogueA)[4], double fs)
{
    // s^i (1 + z^-1)^3 with s = k (1 - z^-1) / (1 + z^-1) is k^i (1 - z^-1)^i (1 + z^-1)^(3 - i).
    const double k = 2.0 * fs;
    auto expand = [k] (const double (&analogue)[4], double (&digital)[4])
    {
        for (auto& d : digital)
            d = 0.0;
        double scale = 1.0;
        for (int i = 0; i < 4; ++i, scale *= k)
        {
            double poly[4] = { 1.0, 0.0, 0.0, 0.0 };
            for (int j = 0; j < 3; ++j)
            {
                const double sign = j < i ? -1.0 : 1.0;
                for (int n = 3; n > 0; --n)
                    poly[n] += sign * poly[n - 1];
            }
            for (int n = 0; n < 4; ++n)
                digital[n] += analogue[i] * scale * poly[n];
        }
    };
    // analogue[i] is the coefficient of s^i.
    expand (analogueB, b);
    expand (analogueA, a);
    const double a0 = a[0];
    for (int n = 0; n < 4; ++n)
    {
        b[n] /= a0;
        a[n] /= a0;
    }
}
} // namespace tonewick::circuits
