#pragma once

#include <cmath>
#include <limits>
#include <vector>

namespace KorvaneDigital
{
namespace sinc_table_detail
{
constexpr double pi = 3.14159265358979323846;

/** (phases + 1) rows of `taps` coefficients of sinc(t) * window(t), t = taps/2 - 1 - j + p/phases,
    each row normalised to sum to 1; values below the smallest normal float become 0. */
template <int taps, int phases, typename Window>
std::vector<float> calcWindowedSincTable (Window window)
{
    static_assert (taps % 2 == 0 && phases > 0, "an even kernel length and at least one phase");

    constexpr int halfTaps = taps / 2;
    std::vector<float> table ((size_t) ((phases + 1) * taps), -8888.0f);

    for (int p = 0; p <= phases; ++p)
    {
        double row[taps];
        double sum = 0.0;

        for (int j = 0; j < taps; ++j)
        {
            const double t = (double) (halfTaps - 1 - j) + (double) p / (double) phases;
            // Integer offsets are exact zeros of the sinc (sin(pi t) would leave rounding dust).
            const double sinc = t == 0.0 ? 1.0 : (std::floor (t) == t ? 0.0 : std::sin (pi * t) / (pi * t));
            row[j] = sinc * window (t);
            sum += row[j];
        }

        for (int j = 0; j < taps; ++j)
        {
            const auto value = (float) (row[j] / sum);
            table[(size_t) (p * taps + j)] = std::abs (value) < std::numeric_limits<float>::min() ? 0.0f : value;
        }
    }

    return table;
}
} // namespace sinc_table_detail

/**
    Table of a Hann-windowed sinc kernel: (phases + 1) rows of `taps` coefficients.

    Row p, column j holds h(t) at t = taps/2 - 1 - j + p/phases, with
    h(t) = sinc(t) * cos^2(pi t / taps), so that row p interpolates at a fraction p/phases past
    the centre tap. Each row is normalised to sum to 1 (DC passes unchanged); the extra last row
    lets the caller blend between adjacent phases without wrapping.
*/
template <int taps, int phases>
std::vector<float> calcSincInterpolatorCoefs()
{
    using sinc_table_detail::pi;
    return sinc_table_detail::calcWindowedSincTable<taps, phases> ([] (double t) {
        return std::abs (t) >= (double) (taps / 2) ? 0.0 : std::pow (std::cos (pi * t / (double) taps), 2.0);
    });
}

/**
    Table of a Kaiser-windowed sinc kernel, laid out and normalised like
    calcSincInterpolatorCoefs(): h(t) = sinc(t) * I0(beta sqrt(1 - (2t/taps)^2)) / I0(beta).

    Used where the kernel reads a stream at a lower rate than the stream's own: the images of a
    tone at f sit at the stream's rate - f and fold straight into the audible band at the output
    rate, so the kernel must reject them deeply. With eight taps and beta 10 it rejects them by
    about 100 dB for tones up to 8 kHz read from 96 kHz, against about 55 dB for the Hann
    window, for the same length and so the same delay.
*/
template <int taps, int phases>
std::vector<float> calcKaiserSincInterpolatorCoefs (double beta)
{
    // Modified Bessel function of the first kind, order 0, by its power series.
    const auto besselI0 = [] (double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 64 && term > 1.0e-17 * sum; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };

    return sinc_table_detail::calcWindowedSincTable<taps, phases> ([&] (double t) {
        const double u = t / (double) (taps / 2);
        return std::abs (u) >= 1.0 ? 0.0 : besselI0 (beta * std::sqrt (1.0 - u * u)) / besselI0 (beta);
    });
}
} // namespace KorvaneDigital
