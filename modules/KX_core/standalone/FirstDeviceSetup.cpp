#include "KX_core/standalone/FirstDeviceSetup.h"

#include "outside_values/NumberText.h"

namespace kx
{
juce::AudioDeviceManager::AudioDeviceSetup makeFirstDeviceSetup (juce::AudioDeviceManager::AudioDeviceSetup setup)
{
    setup.useDefaultInputChannels = false;

    if (setup.inputChannels.countNumberOfSetBits() > 1)
        setup.inputChannels.setBit (1, false);

    setup.inputChannels.setBit (0, true);

    if (setup.bufferSize == 0)
        setup.bufferSize = 128;

    return setup;
}

juce::String openStoredOrFirstDevice (juce::AudioDeviceManager& manager, int numInputChannels, int numOutputChannels,
                                      const juce::XmlElement* storedSetup, const juce::String& preferredDefaultDeviceName,
                                      const juce::AudioDeviceManager::AudioDeviceSetup& firstSetup)
{
    // The manager also opens devices of its own accord, with JUCE's default channels: the default
    // device of a type it switches to, or a replacement for a device gone from its list. Those
    // take as many inputs as it was asked for here, so it is asked for no more than the first
    // set-up opens; the channels a user picks are not limited by this.
    numInputChannels = juce::jmin (numInputChannels, firstSetup.inputChannels.countNumberOfSetBits());

    if (storedSetup != nullptr && storedSetup->hasTagName ("DEVICESETUP"))
    {
        // Inputs that were never chosen are the first alone here too.
        juce::XmlElement stored (*storedSetup);

        if (! stored.hasAttribute ("audioDeviceInChans"))
            stored.setAttribute ("audioDeviceInChans", firstSetup.inputChannels.toString (2));

        // Without JUCE's own fallback, which opens the default device with every input. A stored
        // set-up without a device (the user chose none) opens nothing and is no failure.
        const auto error = manager.initialise (numInputChannels, numOutputChannels, &stored, false, preferredDefaultDeviceName, &firstSetup);

        if (error.isEmpty())
            return {};
    }

    // The stored set-up, if any, stays the one recorded as chosen.
    return manager.initialise (numInputChannels, numOutputChannels, nullptr, false, preferredDefaultDeviceName, &firstSetup);
}
void dropUnreadableDeviceValues (juce::XmlElement& storedSetup)
{
    constexpr double highestRate = 768000.0;
    constexpr int largestBuffer = 65536, mostChannels = 256;

    const auto dropUnless = [&storedSetup] (const char* name, auto isReadable)
    {
        if (storedSetup.hasAttribute (name) && ! isReadable (storedSetup.getStringAttribute (name)))
            storedSetup.removeAttribute (name);
    };

    dropUnless ("audioDeviceRate", [] (const juce::String& text)
    {
        const auto rate = outside::readNumber (text);
        return rate.has_value() && *rate >= 1.0 && *rate <= highestRate;
    });
    dropUnless ("audioDeviceBufferSize", [] (const juce::String& text)
    {
        return outside::readInteger (text, 1, largestBuffer).has_value();
    });

    for (const auto* mask : { "audioDeviceInChans", "audioDeviceOutChans" })
        dropUnless (mask, [] (const juce::String& text)
        {
            return text.isNotEmpty() && text.length() <= mostChannels && text.containsOnly ("01");
        });
}
} // namespace kx
