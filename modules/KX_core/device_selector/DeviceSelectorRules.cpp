/*
 * Turns device values into the selector's texts and ids and decides which channels stay selected,
 * in plain functions that share no state.
 */
#include "KX_core/device_selector/DeviceSelectorRules.h"

#include <cmath>

namespace DeviceSelectorRules
{
juce::String getNoDeviceString()
{
    return "<< " + TRANS ("none") + " >>";
}

int getSampleRateId (double rate)
{
    return juce::roundToInt (rate);
}

juce::String formatSampleRate (double rate)
{
    return juce::String (getSampleRateId (rate)) + " Hz";
}

juce::String formatBufferSize (int numSamples, double currentRate)
{
    const auto rate = currentRate > 0.0 ? currentRate : 48000.0;
    return juce::String (numSamples) + " samples (" + juce::String ((double) numSamples * 1000.0 / rate, 1) + " ms)";
}

juce::BigInteger flipChannelWithLimits (juce::BigInteger bits, int index, int minimum, int maximum)
{
    const auto numSet = bits.countNumberOfSetBits();

    if (bits[index])
    {
        if (numSet > minimum)
            bits.setBit (index, false);
    }
    else
    {
        // With channels 2 and 3 set and a maximum of 2, setting 5 clears 2, while setting 0 clears
        // 3. The numSet > 0 test keeps getHighestBit(), which is -1 for an empty set, from being
        // used as an index.
        if (numSet >= maximum && numSet > 0)
        {
            const auto lowest = bits.findNextSetBit (0);
            bits.setBit (lowest >= 0 && lowest < index ? lowest : bits.getHighestBit(), false);
        }

        bits.setBit (index, true);
    }

    return bits;
}

juce::String getNameForChannelPair (const juce::String& name1, const juce::String& name2)
{
    // The last match in the loop is the longest common start. "Input 11" and "Input 12" share
    // "Input 1", which is cut back to "Input ", giving "Input 11 + 12". Names whose common start
    // has no white space are joined whole.
    juce::String commonBit;

    for (int j = 0; j < name1.length(); ++j)
        if (name1.substring (0, j).equalsIgnoreCase (name2.substring (0, j)))
            commonBit = name1.substring (0, j);

    // Only the common start up to its last white space, so "Input 1" and "Input 2" join as "Input 1 + 2".
    while (commonBit.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (commonBit.getLastCharacter()))
        commonBit = commonBit.dropLastCharacters (1);

    return name1.trim() + " + " + name2.substring (commonBit.length()).trim();
}
} // namespace DeviceSelectorRules
