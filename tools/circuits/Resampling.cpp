/*
 * Raises and lowers the sample rate by a whole factor with one symmetric low-pass kernel built in
 * the constructor. Both directions centre the kernel on the output sample, so a round trip adds no
 * delay, and both treat the signal beyond its ends as silence. The kernel is not modified
 * afterwards, so one object can serve up and down in turn.
 */
#include "Resampling.h"

#include "Filters.h"

#include <cmath>
#include <stdexcept>

namespace tonewick::circuits
{
Oversampler::Oversampler (int factorToUse) : factor (factorToUse)
{
    if (factor < 1)
        throw std::invalid_argument ("oversampling factor must be at least 1");

    if (factor == 1)
    {
        // A single unit tap makes both conversions pass samples through unchanged.
        taps = { 1.0 };
        return;
    }

    // Pass band to 0.45 of the base rate, stop band from 0.55: 48 zero crossings per side.
    const int halfLength = 24 * factor;
    // This is the base rate's Nyquist frequency: factor 4 gives 0.125, or 24 kHz at a high rate of
    // 192 kHz.
    const double cutoff = 0.5 / factor; // cycles per high-rate sample
    taps.resize (2 * static_cast<size_t> (halfLength) + 1);
    double sum = 0.0;
    for (int n = -halfLength; n <= halfLength; ++n)
    {
        const double x = 2.0 * cutoff * n;
        const double sinc = n == 0 ? 1.0 : std::sin (pi * x) / (pi * x);
        // Blackman-Harris window
        const double t = (n + halfLength) / (2.0 * halfLength);
        const double window = 0.35875 - 0.48829 * std::cos (2 * pi * t) + 0.14128 * std::cos (4 * pi * t)
                            - 0.01168 * std::cos (6 * pi * t);
        taps[static_cast<size_t> (n + halfLength)] = sinc * window;
        sum += sinc * window;
    }
    // Scaling the taps to sum to 1 gives unity gain at DC, which down relies on directly.
    for (auto& t : taps)
        t /= sum;
}

std::vector<double> Oversampler::up (const std::vector<float>& input) const
{
    const auto n = static_cast<long> (input.size());
    const long outLength = n * factor;
    const long half = static_cast<long> (taps.size() / 2);
    std::vector<double> out (static_cast<size_t> (outLength), 0.0);

    for (long i = 0; i < outLength; ++i)
    {
        // Only every factor-th tap meets a non-zero (stuffed) input sample.
        double acc = 0.0;
        const long first = i - half;
        // Rounds up to the first input sample inside the kernel. With factor 2 and half 48, output
        // 101 has first = 53, so k starts at 27 and meets tap 1.
        long k = first <= 0 ? 0 : (first + factor - 1) / factor;
        for (; k * factor <= i + half && k < n; ++k)
            acc += taps[static_cast<size_t> (k * factor - first)] * input[static_cast<size_t> (k)];
        // Stuffing zeros leaves only about 1/factor of the kernel's sum in each output, so the
        // level is restored here.
        out[static_cast<size_t> (i)] = acc * factor;
    }
    return out;
}

std::vector<float> Oversampler::down (const std::vector<double>& input) const
{
    const auto n = static_cast<long> (input.size());
    // Leftover samples short of a whole group are dropped; the output of up divides evenly, so a
    // round trip keeps the length.
    const long outLength = n / factor;
    const long half = static_cast<long> (taps.size() / 2);
    std::vector<float> out (static_cast<size_t> (outLength), 0.0f);

    for (long j = 0; j < outLength; ++j)
    {
        const long centre = j * factor;
        // Clamping to the input's range shortens the sum at the edges, while the tap index stays
        // relative to the centre.
        const long lo = std::max (0L, centre - half);
        const long hi = std::min (n - 1, centre + half);
        double acc = 0.0;
        for (long i = lo; i <= hi; ++i)
            acc += taps[static_cast<size_t> (i - centre + half)] * input[static_cast<size_t> (i)];
        out[static_cast<size_t> (j)] = static_cast<float> (acc);
    }
    return out;
}
} // namespace tonewick::circuits
