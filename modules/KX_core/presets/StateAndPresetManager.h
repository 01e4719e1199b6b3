#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>

class OpalineBuffer;

/** The maker's state and preset manager, as far as the core processor base hooks into it: two
    callbacks around every state load, a standalone flag and pointers into the processor. Preset
    files, A/B snapshots and undoable loads belong to the manager proper; this product creates
    no manager. */
class StateAndPresetManager
{
public:
    virtual ~StateAndPresetManager() = default;

    //==============================================================================
    // Shared by every manager in the process; made when the bundle loads.
    static inline const juce::File presetDirectory =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Korvane Digital")
            .getChildFile ("Tonewick - Gemel")
            .getChildFile ("My Presets");

    static inline const juce::Identifier presetStateID { "PARAMETERS" };
    static inline const juce::Identifier currentPresetIdID { "PresetID" };
    static inline const juce::Identifier presetNameID { "PresetName" };
    static inline const juce::Identifier presetWasModifiedID { "presetWasModified" };
    static inline const juce::Identifier aSnapshotPresetNameID { "aSnapshotPresetName" };
    static inline const juce::Identifier bSnapshotPresetNameID { "bSnapshotPresetName" };
    static inline const juce::Identifier aSnapshotWasModifiedID { "aSnapshotWasModified" };
    static inline const juce::Identifier bSnapshotWasModifiedID { "bSnapshotWasModified" };
    static inline const juce::Identifier isPresetBeingLoadedId { "isPresetBeingLoaded" };

    // The preset lists and the live managers, filled by the managers under sharedResourcesLock.
    static inline juce::Array<juce::File> userPresetFolders;
    static inline juce::StringArray userPresetFolderNames;
    static inline juce::Array<juce::StringArray> userPresetNamesByFolders;
    static inline juce::Array<juce::File> allPresetFilesAvailable;
    static inline juce::Array<StateAndPresetManager*> allManagers;
    static inline juce::CriticalSection sharedResourcesLock;

    /** Run before and after the manager loads a state. */
    std::function<void()> onStateLoadStarted;
    std::function<void()> onStateLoaded;

    bool isStandalone = false;

    void connectCustomIrBuffers (std::array<OpalineBuffer*, 2>* buffers) { customIrBuffers = buffers; }
    void connectSectionStates (std::atomic<bool>* states) { sectionStates = states; }
    void connectProToolsFirstLoadValue (bool* value) { proToolsFirstLoadValue = value; }
    void connectCurrentlyChosenSection (int* section) { currentlyChosenSection = section; }

    /** Loads the default preset into the parameters. */
    virtual void initDefaultPreset() { loadDefaultPreset(); }

    /** Marks the current preset as modified. */
    virtual void modifiedCurrentPreset() {}

protected:
    virtual void loadDefaultPreset() {}

    std::array<OpalineBuffer*, 2>* customIrBuffers = nullptr;
    std::atomic<bool>* sectionStates = nullptr;
    bool* proToolsFirstLoadValue = nullptr;
    int* currentlyChosenSection = nullptr;
};
