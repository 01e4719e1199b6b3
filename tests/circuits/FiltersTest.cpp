/*
 * Checks the filter designs against known analogue responses, in two ways. Biquad designs are
 * evaluated through magnitudeAt at several sample rates, and one of them is also run on a sine to
 * show that process agrees with its design. The third-order filter is checked by processing alone,
 * sine by sine, against the Butterworth formula.
 */
#include "Filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tonewick::circuits;

namespace
{
double db (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

TEST (FiltersTest, AnalogueDesignsHitTheirCornersAndGainsAtEveryRate)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to. It takes the rate,
        // so each row is designed anew for every rate tested.
        Biquad (*make) (double fs);
        double frequency;
        double expectedDb;
    };
    // With a Q of 0.7071 the gain at the corner equals Q, and 20 log10(0.7071) is -3.0103 dB; a
    // one-pole filter has the same loss at its corner. Shelves are measured far from their corner,
    // where the curve has flattened out, and the highest probe of 20 kHz still lies below half of
    // 44.1 kHz.
    const Case cases[] = {
        { "low-pass corner", [] (double fs) { return Biquad::lowPass (1000.0, 0.70710678, fs); }, 1000.0, -3.0103 },
        { "low-pass pass band", [] (double fs) { return Biquad::lowPass (8000.0, 0.70710678, fs); }, 100.0, 0.0 },
        { "high-pass corner", [] (double fs) { return Biquad::highPass (55.0, 0.70710678, fs); }, 55.0, -3.0103 },
        { "one-pole low-pass corner", [] (double fs) { return Biquad::onePoleLowPass (723.0, fs); }, 723.0, -3.0103 },
        { "one-pole high-pass corner", [] (double fs) { return Biquad::onePoleHighPass (720.0, fs); }, 720.0, -3.0103 },
        { "peak centre", [] (double fs) { return Biquad::peak (550.0, 0.6, -6.0, fs); }, 550.0, -6.0 },
        { "low shelf floor", [] (double fs) { return Biquad::lowShelf (180.0, 0.6, -6.0, fs); }, 5.0, -6.0 },
        { "low shelf top", [] (double fs) { return Biquad::lowShelf (180.0, 0.6, -6.0, fs); }, 15000.0, 0.0 },
        { "high shelf top", [] (double fs) { return Biquad::highShelf (1400.0, 0.55, 9.0, fs); }, 20000.0, 9.0 },
        { "high shelf floor", [] (double fs) { return Biquad::highShelf (1400.0, 0.55, 9.0, fs); }, 10.0, 0.0 },
    };
    for (const auto& c : cases)
        for (const double fs : { 44100.0, 96000.0, 192000.0 })
            EXPECT_NEAR (db (c.make (fs).magnitudeAt (c.frequency, fs)), c.expectedDb, 0.15) << c.name << " at " << fs;
}

TEST (FiltersTest, ProcessingMatchesTheDesignedMagnitude)
{
    const double fs = 48000.0;
    auto filter = Biquad::peak (2000.0, 1.0, 6.0, fs);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const double x = std::sin (2.0 * pi * 2000.0 * i / fs);
        const double y = filter.process (x);
        // The first 4800 samples, 0.1 s, are left out because they contain the filter's start-up
        // transient.
        if (i >= 4800)
        {
            inEnergy += x * x;
            outEnergy += y * y;
        }
    }
    // These are energies, so the factor is 10 and not 20.
    EXPECT_NEAR (10.0 * std::log10 (outEnergy / inEnergy), 6.0, 0.05);
}

TEST (FiltersTest, ThirdOrderFilterFollowsItsAnaloguePrototype)
{
    // Third-order Butterworth low-pass at 1 kHz: 1 / ((s/w)^3 + 2 (s/w)^2 + 2 s/w + 1).
    const double w = 2.0 * pi * 1000.0;
    // Coefficients are listed by rising power of s: index 0 is the constant and index 3 belongs to
    // s cubed.
    const double b[4] = { 1.0, 0.0, 0.0, 0.0 };
    const double a[4] = { 1.0, 2.0 / w, 2.0 / (w * w), 1.0 / (w * w * w) };
    const double fs = 192000.0;
    struct Case
    {
        double frequency, expectedDb, toleranceDb;
    };
    // The prototype's gain is 1 / sqrt(1 + (f / 1000)^6). At 4 kHz that is 1 / sqrt(4097), about
    // 1/64 or -36.1 dB.
    for (const auto& c : { Case { 100.0, 0.0, 0.05 }, Case { 1000.0, -3.0103, 0.1 }, Case { 4000.0, -36.1, 0.5 } })
    {
        ThirdOrderFilter filter (b, a, fs);
        double peak = 0.0;
        // Both spans are 9600 samples at 192 kHz. The measured one holds five full cycles even at
        // 100 Hz, so the true peak is reached.
        const int settle = static_cast<int> (fs * 0.05), length = static_cast<int> (fs * 0.05);
        for (int i = 0; i < settle + length; ++i)
        {
            const double y = filter.process (std::sin (2.0 * pi * c.frequency * i / fs));
            if (i >= settle)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_NEAR (db (peak), c.expectedDb, c.toleranceDb) << c.frequency << " Hz";
    }
}
