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
} // namespace kx
