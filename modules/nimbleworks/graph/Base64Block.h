#pragma once

#include <juce_core/juce_core.h>

namespace Nimbleworks
{
/** Reads JUCE's own MemoryBlock base-64 form ("<byte count>.<characters>", as
    MemoryBlock::toBase64Encoding writes it). Unlike MemoryBlock::fromBase64Encoding it refuses a
    byte count that the characters cannot carry, so a corrupt or hostile count never makes it
    allocate gigabytes or throw. False, with the destination untouched, on refusal. */
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& destination);
} // namespace Nimbleworks
