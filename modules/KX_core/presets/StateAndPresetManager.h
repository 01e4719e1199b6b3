#pragma once

#include <juce_core/juce_core.h>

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
