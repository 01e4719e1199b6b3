#pragma once

#include <juce_core/juce_core.h>

namespace kx::outside
{
/** Reads JUCE's own MemoryBlock base-64 form ("<byte count>.<characters>", as
    MemoryBlock::toBase64Encoding writes it). Unlike MemoryBlock::fromBase64Encoding, which sizes
    its block by whatever count stands before the dot (a negative one or one in the billions
    throws std::bad_alloc), it refuses a count that the characters cannot carry, so a damaged or
    hostile count never makes it allocate more than the text could hold. False, with the
    destination untouched, on refusal. */
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& destination);
} // namespace kx::outside
