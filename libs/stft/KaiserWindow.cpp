#include "stft/KaiserWindow.h"

#include <algorithm>
#include <cmath>

namespace stft::KaiserWindow
{
namespace
{
    // Modified Bessel function of the first kind, order 0, by its power series.
    double besselI0 (double x) noexcept
    {
        const double quarterSquare = 0.25 * x * x;
        double term = 1.0, sum = 1.0;

        for (int k = 1; k < 200 && term > 1.0e-17 * sum; ++k)
        {
            term *= quarterSquare / ((double) k * (double) k);
            sum += term;
        }

        return sum;
    }
} // namespace

float betaForOverlap (float overlap) noexcept
{
    // A Kaiser window of shape pi * alpha has its first null at sqrt(1 + alpha^2) bins.
    const double halfWidthBins = std::max (1.0, 0.5 * (double) overlap);
    return (float) (3.14159265358979323846 * std::sqrt (halfWidthBins * halfWidthBins - 1.0));
}

std::vector<float> make (int length, float beta)
{
    length = std::max (1, length);
    std::vector<float> window ((size_t) length);

    const int centre = length / 2;
    const double halfLength = 0.5 * (double) length;
    const double normaliser = 1.0 / besselI0 ((double) beta);

    for (int n = 0; n < length; ++n)
    {
        const double r = (double) (n - centre) / halfLength;
        window[(size_t) n] = (float) (besselI0 ((double) beta * std::sqrt (std::max (0.0, 1.0 - r * r))) * normaliser);
    }

    return window;
}

void normaliseForPerfectReconstruction (std::vector<float>& window, int hop)
{
    hop = std::max (1, hop);

    // Frames start every hop samples, so output sample t meets the window at every offset
    // congruent to t modulo hop: each residue class of squares must add up to 1.
    std::vector<double> sumOfSquares ((size_t) hop, 0.0);
    for (size_t n = 0; n < window.size(); ++n)
        sumOfSquares[n % (size_t) hop] += (double) window[n] * (double) window[n];

    for (size_t n = 0; n < window.size(); ++n)
    {
        const double sum = sumOfSquares[n % (size_t) hop];
        if (sum > 0.0)
            window[n] = (float) ((double) window[n] / std::sqrt (sum));
    }
}

std::vector<float> makePerfectReconstruction (int length, int hop)
{
    length = std::max (1, length);
    hop = std::clamp (hop, 1, length);

    auto window = make (length, betaForOverlap ((float) length / (float) hop));
    normaliseForPerfectReconstruction (window, hop);
    return window;
}

} // namespace stft::KaiserWindow
