/*
 * Checks how dsputils detects, replaces, silences and clamps float samples that are NaN, infinite
 * or too large. Each test feeds in hand-picked values and mostly compares exactly, since a
 * repaired sample has one right value and an untouched one must come back unchanged.
 */
#include <gtest/gtest.h>

#include "dsp_utils/FiniteSignal.h"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
const auto notANumber = std::numeric_limits<float>::quiet_NaN();
const auto infinity = std::numeric_limits<float>::infinity();
// A NaN with the sign bit and a payload, as a damaged file may hold.
const auto negativeNanWithPayload = std::bit_cast<float> (0xffc12345u);
} // namespace

// Every sample kind, alone in a block at any position: the largest exponent decides.
TEST (FiniteSignal, OnlyNaNAndInfinitiesAreNotFinite)
{
    // 1.0e-40f and denorm_min are subnormal, with all exponent bits zero, so they count as finite.
    // max() has the largest exponent below that of infinity and must pass too.
    const struct { float value; bool finite; } cases[] = {
        { 0.0f, true },       { -0.0f, true },         { 1.0e-40f, true }, { -std::numeric_limits<float>::denorm_min(), true },
        { 1.0e30f, true },    { std::numeric_limits<float>::max(), true }, { -std::numeric_limits<float>::max(), true },
        { notANumber, false },       { -notANumber, false },         { negativeNanWithPayload, false },
        { infinity, false },  { -infinity, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (dsputils::isFiniteSample (c.value), c.finite) << c.value;
        // First, inner and last sample. 33 is one more than a multiple of 4, 8, 16 and 32, so
        // index 32 is a lone leftover for a loop that takes samples in such groups.
        for (const auto position : { 0, 7, 32 })
        {
            std::vector<float> block (33, 0.25f);
            block[(size_t) position] = c.value;
            EXPECT_EQ (dsputils::allFinite (block.data(), (int) block.size()), c.finite) << c.value << " at " << position;
        }
    }
}

TEST (FiniteSignal, MakeFiniteSilencesWhatIsNotANumberAndHoldsTheRestWithinTheLimit)
{
    std::vector<float> samples { notANumber, negativeNanWithPayload, infinity, -infinity, 1.0e30f, -2000.0f, 999.0f, -0.5f, 1.0e-40f };
    // Infinity becomes 0, not 1000: only finite values are held to the limit, as 1.0e30f is.
    const std::vector<float> expected { 0.0f, 0.0f, 0.0f, 0.0f, 1000.0f, -1000.0f, 999.0f, -0.5f, 1.0e-40f };
    dsputils::makeFinite (samples.data(), (int) samples.size(), 1000.0f);
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ (samples[i], expected[i]) << "sample " << i;
}

TEST (FiniteSignal, SilenceIfNotFiniteClearsOnlyTheChannelsThatWentBad)
{
    juce::AudioBuffer<float> buffer (3, 16);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 16);

    EXPECT_FALSE (dsputils::silenceIfNotFinite (buffer));
    // One bad sample out of 16 must clear its whole channel.
    buffer.setSample (1, 9, notANumber);
    EXPECT_TRUE (dsputils::silenceIfNotFinite (buffer));

    EXPECT_EQ (buffer.getMagnitude (0, 0, 16), 0.5f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 16), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (2, 0, 16), 0.5f);
}

// The value an index is taken from: never NaN, never outside the range, so the cast is defined.
TEST (FiniteSignal, ClampedOrGivesTheFallbackForNaNAndTheNearestEndOutsideTheRange)
{
    // The fallback 3 lies inside the range and differs from both ends, so it can't be mistaken for
    // a clamped result.
    const struct { float value, expected; } cases[] = {
        { notANumber, 3.0f }, { -notANumber, 3.0f }, { infinity, 10.0f }, { -infinity, 1.0f }, { 1.0e30f, 10.0f }, { 0.0f, 1.0f }, { 4.5f, 4.5f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dsputils::clampedOr (c.value, 1.0f, 10.0f, 3.0f), c.expected) << c.value;
}
