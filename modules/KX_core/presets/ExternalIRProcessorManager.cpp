/*
 * Keeps three parallel lists in step by writing a slot's name, folder and rate together.
 */
#include "KX_core/presets/ExternalIRProcessorManager.h"

void ExternalIRProcessorManager::setAllIRData (int slot, double sampleRate, juce::StringRef name, juce::StringRef directory)
{
    if (slot < 0)
        return;

    irNames.set (slot, name);
    irDirectories.set (slot, directory);
    irSampleRates.set (slot, sampleRate);
}
