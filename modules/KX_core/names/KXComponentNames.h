/*
 * Supplies a table of accessibility texts that callers index by a named number and apply to a
 * component, as in names[close].applyTo (button). The unscoped enumerators convert to int by
 * themselves, so they go straight into operator[], and their values are positions in the entries
 * array.
 */
#pragma once

#include "KX_core/names/ComponentNameEntry.h"

#include <array>

/** Accessibility texts of the core kit's components (pop-up windows, settings windows, menu,
    recorder, metronome), by entry number. Held through juce::SharedResourcePointer. */
struct KXComponentNames
{
    KXComponentNames();

    /* One more than the last enumerator: speedTrainerEnabled is 53, so the table holds 54. Adding
       an entry means raising this and filling the new position. */
    static constexpr int numEntries = 54;
    std::array<ComponentNameEntry, numEntries> entries;

    /** Caption of the tooltip-language choice (not an entry). */
    juce::String tooltipTranslations { "Tooltip Translations" };

    /* The index must lie in 0 to numEntries - 1. The cast turns a negative number into a huge one,
       and std::array's operator[] promises no range check. */
    const ComponentNameEntry& operator[] (int index) const noexcept { return entries[(size_t) index]; }

    enum Entry
    {
        close = 0,
        productsLink = 1,
        mono = 2,
        stereo = 3,
        highQuality = 4,
        normalQuality = 5,
        tooltipsOn = 6,
        tooltipsOff = 7,
        valuePopupsOn = 8,
        valuePopupsOff = 9,
        ogg = 10,
        wav = 11,
        recordingFolder = 12,
        gateOnOff = 13,
        gateMode = 14,
        gateThreshold = 15,
        gateReset = 16,
        mute = 17,
        /* Holds position 18 so that the numbers after it stay in step with the table. */
        unused18 = 18,
        inputOutput = 19,
        settings = 20,
        settingsPage = 21,
        gateSettings = 22,
        seeOurProducts = 23,
        userManual = 24,
        about = 25,
        startRecording = 26,
        stopRecording = 27,
        openRecordingsFolder = 28,
        saveRecording = 29,
        dontSaveRecording = 30,
        cancel = 31,
        confirm = 32,
        fileName = 33,
        metronome = 34,
        bpm = 35,
        accent = 36,
        increaseBpm = 37,
        decreaseBpm = 38,
        tapTempo = 39,
        start = 40,
        stop = 41,
        increaseBeats = 42,
        decreaseBeats = 43,
        metronomeVolume = 44,
        note = 45,
        speedTrainer = 46,
        metronomeTone = 47,
        metronomeVolumeFader = 48,
        speedTrainerIncrease = 49,
        speedTrainerIncreaseValue = 50,
        speedTrainerInterval = 51,
        speedTrainerIntervalValue = 52,
        speedTrainerEnabled = 53
    };
};
