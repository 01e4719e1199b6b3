#pragma once

#include "Tonewick_core/processor/TonewickProcessorBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor: the family base with its parameters and base chain (amplifier,
    cabinet, Vorlex drive) and JUCE's generic editor; the family base saves and restores its state. */
class TonewickProcessor : public TonewickProcessorBase
{
public:
    TonewickProcessor();
    ~TonewickProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;

private:
    /** The family's modules with this edition's amplifier and cabinets. Runs before owner is
        constructed: the creators keep only its address. */
    static Nimbleworks::ModuleFactory::CreatorMap getModuleConstructors (TonewickProcessorBase& owner);
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickProcessor)
};
