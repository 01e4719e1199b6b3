#pragma once

#include "KX_core/names/ComponentNameEntry.h"

#include <array>

/** Accessibility texts of the sibling line's widgets that the family kit reuses, by entry number.
    Held through juce::SharedResourcePointer. */
struct OrbdialComponentNames
{
    OrbdialComponentNames();

    static constexpr int numEntries = 38;
    std::array<ComponentNameEntry, numEntries> entries;

    const ComponentNameEntry& operator[] (int index) const noexcept { return entries[(size_t) index]; }

    enum Entry
    {
        close = 0, webSiteLink, inputOutputTab, settingsTab, tunerMute, tunerPitch, gateThreshold, gateReset,
        mono, stereo, highQuality, normalQuality, ogg, wav, recordingFolder, gateOn, gateOff, mute, unused18,
        inputOutput, settings, gateSettings, seeOurProducts, about, cab1, cab2, cab3, noCab, loadCustomIr,
        inputLevel, outputLevel, gain, power, menu, pedal, pedal2, tuner, cabMenu
    };
};

/** This product's accessibility texts: the sibling table with the three cabinet entries named after
    this product's cabinets (their help texts stay), and a channel switch as entry 38. */
struct TonewickComponentNames : OrbdialComponentNames
{
    TonewickComponentNames();

    static constexpr int numEntries = 39;
    static constexpr int channel = 38;

    ComponentNameEntry channelSwitch { "Channel", "Channel Switch", "Switch between Channel 1 and Channel 2." };

    const ComponentNameEntry& operator[] (int index) const noexcept
    {
        return index == channel ? channelSwitch : OrbdialComponentNames::operator[] (index);
    }
};
