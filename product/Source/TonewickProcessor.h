#pragma once

#include "Tonewick_core/processor/TonewickProcessorBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor: the family base with its parameters and base chain (amplifier,
    cabinet, Vorlex drive), state save and restore, and JUCE's generic editor. */
class TonewickProcessor : public TonewickProcessorBase
{
public:
    static const juce::String versionNumber;
    static const juce::Identifier stateTag;
    static const juce::Identifier versionNumberId;
    static const juce::Identifier monoOnId;
    static const juce::Identifier ultraQualityOnId;
    static const juce::Identifier parametersTag;

    TonewickProcessor();
    ~TonewickProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Hands the saved module states to the live modules of the same node id. */
    void loadGraphState (const juce::XmlElement& graphElement);

private:
    /** The family's modules with this edition's amplifier and cabinets. Runs before owner is
        constructed: the creators keep only its address. */
    static Nimbleworks::ModuleFactory::CreatorMap getModuleConstructors (TonewickProcessorBase& owner);
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickProcessor)
};
