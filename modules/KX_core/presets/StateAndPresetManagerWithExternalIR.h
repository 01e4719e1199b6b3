#pragma once

#include "KX_core/presets/ExternalIRProcessorManager.h"
#include "KX_core/presets/StateAndPresetManager.h"

/** A state and preset manager whose states carry custom impulse responses: per slot the
    display name, folder and sample rate, and the audio as a 16-bit mono WAV in base-64 text, so
    a project sounds the same where the user's files are missing. A product calls the two slot
    operations from its saveStateAdditional and loadStateAdditional, once per slot. */
class StateAndPresetManagerWithExternalIR : public StateAndPresetManager
{
public:
    StateAndPresetManagerWithExternalIR (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                                         juce::StringArray names, juce::UndoManager& undoManager,
                                         ExternalIRProcessorManager* irManager, juce::ValueTree guiState);
    ~StateAndPresetManagerWithExternalIR() override;

    void saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* irManager,
                                   int slot, OpalineBuffer* buffer);
    void saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* irManager,
                                   int slot, OpalineBuffer* buffer, const juce::String& nameAttribute,
                                   const juce::String& directoryAttribute, const juce::String& sampleRateAttribute,
                                   const juce::String& bufferAttribute);

    /** Restores a slot: audio that does not decode (or a rate that is not positive) leaves the
        slot silent or empty rather than keeping the old audio under the new name; the rate is
        clamped to 8 to 384 kHz and the audio to 15 seconds. The buffer is swapped in under the
        IR manager's hand-over. */
    void loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* irManager,
                                     int slot, OpalineBuffer* buffer);
    void loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* irManager,
                                     int slot, OpalineBuffer* buffer, const juce::String& nameAttribute,
                                     const juce::String& directoryAttribute, const juce::String& sampleRateAttribute,
                                     const juce::String& bufferAttribute);

    ExternalIRProcessorManager* irManager = nullptr;
};
