#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace kx
{
/** The set-up a device opens with when nothing is stored: the first input channel alone and,
    unless a buffer size was asked for, 128-sample buffers. A guitar sits on one input: a second
    one opened by default would mix whatever is plugged there into it. */
juce::AudioDeviceManager::AudioDeviceSetup makeFirstDeviceSetup (juce::AudioDeviceManager::AudioDeviceSetup);

/** Opens the stored device set-up when there is one and it opens; otherwise the preferred or
    default device with firstSetup. The stored set-up stays the one recorded as chosen either way.
    The opens the manager makes by itself later, without a set-up (a type switched to, a device
    gone from its list), take no more inputs than firstSetup. */
juce::String openStoredOrFirstDevice (juce::AudioDeviceManager&, int numInputChannels, int numOutputChannels,
                                      const juce::XmlElement* storedSetup, const juce::String& preferredDefaultDeviceName,
                                      const juce::AudioDeviceManager::AudioDeviceSetup& firstSetup);
/** The device set-up stored in the settings (JUCE's AudioDeviceManager::createStateXml form) with
    every value that is not one a device manager wrote left out, so the manager takes its default
    for it: a rate that is no number from 1 Hz to 768 kHz, a buffer size that is no whole number
    from 1 to 65,536, channel masks of other characters than 0 and 1 or of more than 256 channels.
    JUCE reads "abc" as 0, NaN and 1e400 as rates no device is opened at, and counts as wide as
    the text. */
void dropUnreadableDeviceValues (juce::XmlElement& storedSetup);
} // namespace kx
