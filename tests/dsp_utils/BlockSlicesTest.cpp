/*
 * Checks the splitting of a block into pieces no longer than a prepared length, and that a slice
 * of a buffer shares its memory.
 */
#include <gtest/gtest.h>

#include "dsp_utils/BlockSlices.h"

#include <utility>
#include <vector>

TEST (BlockSlices, CoverTheBlockInOrderInPiecesOfThePreparedLength)
{
    struct Case
    {
        int numSamples, maximumLength;
        // In calling order; comparing whole vectors also catches a missing, extra or swapped
        // slice. For 1000 in 256, three full pieces reach 768 and the last holds the remaining
        // 232.
        std::vector<std::pair<int, int>> slices; // start, length
    };

    const Case cases[] {
        { 512, 512, { { 0, 512 } } },
        { 100, 512, { { 0, 100 } } },
        { 1000, 256, { { 0, 256 }, { 256, 256 }, { 512, 256 }, { 768, 232 } } },
        { 3, 1, { { 0, 1 }, { 1, 1 }, { 2, 1 } } },
        { 0, 512, {} },
        { 512, 0, {} }, // not prepared: no endless loop
        { -5, 512, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<std::pair<int, int>> seen;
        dsputils::forEachSlice (c.numSamples, c.maximumLength, [&] (int start, int length) { seen.emplace_back (start, length); });
        EXPECT_EQ (seen, c.slices) << c.numSamples << " in " << c.maximumLength;
    }
}

TEST (BlockSlices, ASliceWritesIntoItsBuffer)
{
    juce::AudioBuffer<float> buffer (2, 10);
    buffer.clear();

    // Start 4 and length 3 cover samples 4, 5 and 6 of both channels.
    auto slice = dsputils::sliceOf (buffer, 4, 3);
    ASSERT_EQ (slice.getNumChannels(), 2);
    ASSERT_EQ (slice.getNumSamples(), 3);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (slice.getWritePointer (ch), 1.0f, 3);

    // Reads the original buffer, not the slice: the ones must have arrived there, and the
    // neighbours at 3 and 7 must still be zero.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), i >= 4 && i < 7 ? 1.0f : 0.0f) << ch << " " << i;
}
