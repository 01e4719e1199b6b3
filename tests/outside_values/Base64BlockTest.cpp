/*
 * Round-trips blocks through JUCE's own Base64 writer and the project's reader, then feeds the
 * reader malformed text, which must be refused without touching the destination.
 */
#include <gtest/gtest.h>

#include "outside_values/Base64Block.h"

TEST (Base64Block, ReadsWhatMemoryBlockWrites)
{
    for (const auto size : { 0, 1, 2, 3, 4, 100, 1001 })
    {
        juce::MemoryBlock original ((size_t) size);
        for (int i = 0; i < size; ++i)
            original[i] = (char) (i * 37 + 11);

        juce::MemoryBlock decoded;
        ASSERT_TRUE (kx::outside::decodeBase64Block (original.toBase64Encoding(), decoded)) << size;
        EXPECT_EQ (decoded, original);
    }
}

TEST (Base64Block, RefusesCountsTheTextCannotCarry)
{
    juce::MemoryBlock destination ("kept", 4);

    // The number before the dot claims a byte count that the characters after it must be able to
    // fill. In "4.AA" two characters carry 12 bits, short of the 32 that four bytes need.
    for (const auto* text : { "2000000000.AAAA", "-1.AAAA", "4294967295.A", "99999999999.AAAA", "4.AA", ".AAAA",
                              "no dot", "", "1x.AAAA", "+3.AAAA" })
    {
        EXPECT_FALSE (kx::outside::decodeBase64Block (text, destination)) << text;
        EXPECT_EQ (destination, juce::MemoryBlock ("kept", 4)) << text;
    }
}
