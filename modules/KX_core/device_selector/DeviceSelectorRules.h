#pragma once

#include <juce_core/juce_core.h>

/** The audio device selector's texts and channel rules, as plain functions. */
namespace DeviceSelectorRules
{
/** The no-device item: "<< none >>". */
juce::String getNoDeviceString();

/** A sample rate rounded to the nearest whole number: the rate box's item id. */
int getSampleRateId (double rate);

/** The rate box's item text: "44100 Hz". */
juce::String formatSampleRate (double rate);

/** The buffer box's item text: "256 samples (5.3 ms)"; a current rate of 0 counts as 48000 Hz. */
juce::String formatBufferSize (int numSamples, double currentRate);

/** Flips one channel bit while keeping the number of set bits within [minimum, maximum]: a set
    bit is cleared only while more than minimum are set; before setting a bit when maximum are
    already set, one bit is cleared: the lowest set bit when it lies below the flipped one, else
    the highest. */
juce::BigInteger flipChannelWithLimits (juce::BigInteger bits, int index, int minimum, int maximum);

/** Two neighbouring channel names joined as one stereo pair ("In 1 + 2"). */
juce::String getNameForChannelPair (const juce::String& name1, const juce::String& name2);
} // namespace DeviceSelectorRules
