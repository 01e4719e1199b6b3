/*
 * Follows each channel's amplitude with an envelope whose attack and release are weighted by how a
 * sine's period lies above or below it. prepare computes those weights as two tables over the
 * ratio of envelope to amplitude; analyzeBlock interpolates in them per sample, carries each
 * channel's envelope into the next block and merges the channels by maximum. Until prepare has
 * run, the sizes are zero and analyzeBlock does nothing.
 */
#include "KX_dsp_modules/envelope/AmplitudePeakFollower.h"

#include <algorithm>
#include <cmath>

void AmplitudePeakFollower::prepare (int maximumBlockSize, int numChannels)
{
    linkedEnvelope.assign ((size_t) std::max (0, maximumBlockSize), 0.0f);
    envelopes.assign ((size_t) std::max (0, numChannels), 0.0f);

    const auto pi = 3.14159265358979323846;
    // The table has one entry more than its intervals, so interpolation can read index + 1 in the
    // last one.
    for (int i = 0; i <= tableSize; ++i)
    {
        const auto r = (double) i / tableSize;
        // The phase at which a sine reaches r. At r = 0 the rise share is 2 / pi (about 0.637) and
        // the fall share 0; at r = 1 they are 0 and 1.
        const auto crossing = std::asin (r);
        riseShare[(size_t) i] = (float) ((2.0 * std::sqrt (1.0 - r * r) - r * (pi - 2.0 * crossing)) / pi);
        fallShare[(size_t) i] = (float) (2.0 * crossing / pi);
    }
}

void AmplitudePeakFollower::reset() noexcept
{
    std::fill (envelopes.begin(), envelopes.end(), 0.0f);
    std::fill (linkedEnvelope.begin(), linkedEnvelope.end(), 0.0f);
}

void AmplitudePeakFollower::setCoefficients (float attack, float release) noexcept
{
    attackCoefficient = attack;
    releaseCoefficient = release;
}

void AmplitudePeakFollower::analyzeBlock (const float* const* amplitudes, int channelCount, int numSamples) noexcept
{
    if (amplitudes == nullptr || channelCount <= 0 || numSamples <= 0)
        return;

    const auto n = std::min (numSamples, (int) linkedEnvelope.size());
    const auto k = std::min (channelCount, (int) envelopes.size());
    // The negated comparison makes a NaN coefficient count as instant too.
    const auto instant = ! (attackCoefficient < 1.0f);

    for (int c = 0; c < k; ++c)
    {
        const auto* a = amplitudes[c];
        auto e = envelopes[(size_t) c];
        for (int i = 0; i < n; ++i)
        {
            // Not a number (or beyond any level) counts as silence: the table index below
            // must come from a ratio within [0, 1).
            const auto raw = a != nullptr ? a[i] : 0.0f;
            const auto amplitude = raw < 1.0e30f ? raw : 0.0f;
            if (instant && amplitude >= e)
            {
                e = amplitude;
            }
            else if (e >= amplitude)
            {
                // Equal values, including both zero, end up here or in the instant branch, so the
                // division below has a positive divisor.
                e -= releaseCoefficient * e;
            }
            else
            {
                // Table look-up with linear interpolation over r = e / A.
                const auto position = e / amplitude * (float) tableSize;
                // With e = 0.3 and an amplitude of 1 the position is 153.6: index 153, fraction
                // 0.6. The cap keeps index + 1 inside the table.
                const auto index = std::min ((int) position, tableSize - 1);
                const auto fraction = position - (float) index;
                const auto rise = riseShare[(size_t) index] + fraction * (riseShare[(size_t) index + 1] - riseShare[(size_t) index]);
                const auto fall = fallShare[(size_t) index] + fraction * (fallShare[(size_t) index + 1] - fallShare[(size_t) index]);
                e += attackCoefficient * amplitude * rise - releaseCoefficient * e * fall;
            }
            if (! (e < 1.0e30f) || e < 1.0e-30f)
                e = 0.0f;  // denormals, and an overflowing input, must not stay in the state

            // Channel 0 overwrites what the previous block left, so the vector needs no clearing
            // first.
            linkedEnvelope[(size_t) i] = c == 0 ? e : std::max (linkedEnvelope[(size_t) i], e);
        }
        envelopes[(size_t) c] = e;
    }
}
