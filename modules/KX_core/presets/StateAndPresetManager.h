#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class OpalineBuffer;
class PresetManagerComponent;

/** The maker's state and preset manager: one per processor. It writes and reads the processor's
    whole state as one "STATE" element (parameters, snapshots A and B, the preset id and the editor
    width), keeps user preset files (parameters only) in the preset folder, loads presets as
    undoable actions and marks the current preset modified when parameters change outside a load.

    Abstract: a product supplies loadBuiltInPreset (and usually the default and reset presets).
    Message thread only. */
class StateAndPresetManager : public juce::ChangeListener
{
public:
    enum SnapshotID
    {
        snapshotA = 0,
        snapshotB = 1
    };

    /** The undoable step that one preset load records. Undo brings back the whole state from
        before the load, with its preset id, name and modified flag. */
    class LoadNewPresetAction : public juce::UndoableAction
    {
    public:
        bool perform() override;
        bool undo() override;

        std::function<void (int, juce::String)> loadPreset = [] (int, juce::String) {};
        std::function<void (juce::MemoryBlock, int, juce::String, bool)> loadLastState = [] (juce::MemoryBlock, int, juce::String, bool) {};
        int newPresetId = 0;
        int lastPresetId = 0;
        juce::String newPresetName;
        juce::String lastPresetName;
        bool lastPresetWasModified = false;
        juce::MemoryBlock lastState;
    };

    /** Newer files first (creation time). */
    struct DateSorter
    {
        static int compareElements (const juce::File& first, const juce::File& second);
    };

    StateAndPresetManager (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                           juce::StringArray& names, juce::UndoManager& undoManager, juce::ValueTree guiState);
    ~StateAndPresetManager() override;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    virtual void addStockPresetData() {}
    /** Each begins the transaction "Load preset"; a product loads its default or zero state and
        returns true. */
    virtual bool loadDefaultPreset();
    virtual bool loadZeroPreset();
    virtual bool loadBuiltInPreset (const juce::String& name) = 0;
    virtual void saveStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isFullState) {}
    virtual void loadStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isFullState) {}
    virtual std::unique_ptr<PresetManagerComponent> createPresetManagerComponent (juce::Component& host, bool showUndoRedo);
    virtual void switchToSnapshotAdditional (SnapshotID) {}
    virtual void duplicateSnapshotAdditional (SnapshotID) {}

    //==============================================================================
    /** Scans the preset folder, shares the lists with every manager and registers this one. */
    void setupAllPresets();
    /** Loads the default preset into both snapshots. */
    virtual void initDefaultPreset();

    void connectCustomIrBuffers (std::array<OpalineBuffer*, 2>* buffers) { customIrBuffers = buffers; }
    void connectMonoInputValue (std::atomic<bool>* value) { monoInputValue = value; }
    void connectProToolsFirstLoadValue (bool* value) { proToolsFirstLoadValue = value; }
    void connectCurrentlyChosenSection (int* section) { currentlyChosenSection = section; }
    void connectSectionStates (std::atomic<bool>* states) { sectionStates = states; }
    void setIsStandalone (bool standalone) { isStandalone = standalone; }

    //==============================================================================
    /** A preset (parameters only) or the full state, as binary XML. */
    void getStateInformation (juce::MemoryBlock& dest, bool isFullState);
    /** Applies a preset or a full state; true when it held parameters that were applied. */
    bool setStateInformation (const void* data, int size, bool isFullState, juce::String presetName);
    /** Applies the parameters of a full state without touching snapshots, names or flags (undo). */
    bool loadState (const void* data, int size);
    void copyParametersTo (juce::ValueTree& dest);

    //==============================================================================
    bool loadPreset (int id, const juce::String& name);
    /** True only when the user preset's file exists and held a state that was applied. */
    bool loadExternalPreset (const juce::String& name);
    bool loadUserPreset (const juce::String& name) { return loadExternalPreset (name); }
    bool loadStockPreset (const juce::String&) { return false; }
    juce::File findPresetFile (const juce::String& name);
    void startLoadPresetAction (int id, const juce::String& name);

    /** Stores the current state as a user preset by name. With keepExisting and a preset of that
        name already there, nothing changes (not even the name) and the result says so. Files are
        replaced atomically: on failure the old file stays and the result says why. */
    juce::Result storePreset (const juce::String& name, bool keepExisting);
    juce::Result storePreset (const juce::File& file, bool addToList);
    /** Removes a user preset's file and rescans; fails for names that are not user presets. */
    juce::Result deleteUserPreset (const juce::String& name);

    /** A name that may become a preset file in the preset folder: not empty, no separators, no
        "..", no control characters, no leading dot, and the file lands inside the folder. */
    static juce::Result checkPresetName (const juce::String& name);
    static juce::File presetFileFor (const juce::String& name) { return presetDirectory.getChildFile (name + ".xml"); }
    /** The file storePreset writes for a chosen file: a listed preset takes the preset extension,
        since only such a file is listed by the next scan. */
    static juce::File fileStoredFor (const juce::File& chosen, bool addToList) { return addToList ? chosen.withFileExtension ("xml") : chosen; }

    juce::StringArray getPresetList();
    static juce::Array<juce::StringArray> getUserPresetsInFoldersList();
    static juce::StringArray getUserPresetFolderNames();
    void presetFilesAvailableChanged();
    bool isUserPresetId (int id);

    juce::String getCurrentPresetName() const;
    juce::String getDisplayPresetName() const;
    bool getCurrentSnapshotWasModified() const;
    void setCurrentSnapshotPresetName (const juce::String& name);
    void setCurrentSnapshotWasModified (bool modified);
    void switchPreset (bool next);

    //==============================================================================
    void initSnapshots();
    /** Switching to the snapshot that is already live does nothing. */
    void switchToSnapshot (SnapshotID target);
    void duplicateSnapshot (SnapshotID source);
    virtual void modifiedCurrentPreset();

    //==============================================================================
    bool restoringState = false;
    bool loadingPreset = false;
    bool switchingSnapshot = false;
    juce::StringArray stockPresetNames;
    int lastUIWidth = 1350;
    PresetManagerComponent* presetManagerComponent = nullptr;
    juce::CriticalSection presetListLock;
    juce::ValueTree guiState;
    int currentPresetId = 0;
    juce::String aSnapshotPresetName { "DEFAULT" };
    juce::String bSnapshotPresetName { "DEFAULT" };
    bool presetWasModified = false;
    bool aSnapshotWasModified = false;
    bool bSnapshotWasModified = false;
    juce::StringArray parametersExcludedFromPresets;
    juce::StringArray parametersNotLoadedFromPresets;
    juce::AudioProcessor& processor;
    juce::UndoManager& undoManager;
    juce::AudioProcessorValueTreeState& parameters;
    juce::CriticalSection stateLock;
    bool ignoreUndoManagerChanges = false;
    std::array<OpalineBuffer*, 2>* customIrBuffers = nullptr;
    std::atomic<bool>* monoInputValue = nullptr;
    bool* proToolsFirstLoadValue = nullptr;
    int* currentlyChosenSection = nullptr;
    bool isStandalone = false;
    std::atomic<bool>* sectionStates = nullptr;
    juce::WavAudioFormat wavFormat;
    juce::ValueTree aSnapshot, bSnapshot;
    std::vector<std::pair<juce::String, juce::File>> userPresets;
    std::function<void()> onStateLoadingStart = [] {};
    std::function<void()> onStateLoadingEnd = [] {};
    std::function<void()> refreshSnapshotButtons = [] {};
    std::atomic<bool> currentSnapshotIsA { true };
    juce::String defaultPresetName { "Default Preset" };
    juce::String resetPresetName { "Reset Everything" };

    //==============================================================================
    // Shared by every manager in the process. The folder is fixed for the product; tests point
    // it at a folder of their own.
    static inline juce::File presetDirectory =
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

private:
    /** Sets each parameter of the live tree that loaded holds (finite values only). */
    void applyParameters (const juce::ValueTree& loaded, bool isPreset);
    void setPresetBeingLoaded (bool isBeingLoaded);
    /** After a load: the bar hears of it and its arrows work again. */
    void tellBarStateLoaded();
    void updateBarUndoRedo();
    juce::Result writePresetFile (const juce::File& file, const juce::MemoryBlock& block);

    JUCE_DECLARE_NON_COPYABLE (StateAndPresetManager)
};
