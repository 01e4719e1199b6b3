/*
 * Checks the byte count before the dot against the characters after it, then decodes into a local
 * block that is swapped into the destination only on success.
 */
#include "outside_values/Base64Block.h"

namespace kx::outside
{
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& destination)
{
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 10)
        return false;

    const auto count = text.substring (0, dot);

    if (! count.containsOnly ("0123456789"))
        return false;

    // Each character carries six bits.
    const auto numBytes = count.getLargeIntValue();
    // Rounded up to whole bytes: 3 characters carry 18 bits, so a count of 3 passes and 4 is
    // refused.
    const auto maxBytes = ((juce::int64) (text.length() - dot - 1) * 6 + 7) / 8;

    if (numBytes > maxBytes)
        return false;

    juce::MemoryBlock decoded;

    if (! decoded.fromBase64Encoding (text))
        return false;

    destination.swapWith (decoded);
    return true;
}
} // namespace kx::outside
