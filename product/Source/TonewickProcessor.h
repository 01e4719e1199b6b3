#pragma once

#include "Tonewick_core/processor/TonewickProcessorBase.h"
#include "dev_trees/DeveloperTrees.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    The plug-in's processor: the family base with this edition's amplifier and cabinets, and the
    effect modules wired around them:

    input → clipper → overdrive pedal → compressor → vibrato pre → sub-band reverb → amplifier
          → vibrato post → cabinet → Vorlex drive → (panner, mono to stereo only) → room reverb → output

    It owns the developer trees and the modules' state blocks, keeps the blocks in step with the
    "Pedal" and reverb parameters, and gives the gate its two mode settings.
*/
class TonewickProcessor : public TonewickProcessorBase
{
public:
    // Factory keys of this edition's effect modules.
    static constexpr int pannerModuleKey = 7;
    static constexpr int vibratoPreModuleKey = 12;
    static constexpr int vibratoPostModuleKey = 13;
    static constexpr int compressorModuleKey = 14;
    static constexpr int subbandReverbModuleKey = 15;
    static constexpr int roomReverbModuleKey = 17;
    static constexpr int odPedalModuleKey = 18;
    static constexpr int clipperModuleKey = 102;

    static constexpr double tailLengthSeconds = 6.0;

    TonewickProcessor();
    ~TonewickProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    double getTailLengthSeconds() const override { return tailLengthSeconds; }
    juce::AudioProcessorEditor* createEditor() override;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters() override;

    //==============================================================================
    GateModeParameters getGateModeParameters (GateMode mode) override;
    void updateNodeChannelsAndConnections() override;
    /** The family's, then the state blocks' copies of "Pedal", "Reverb Size", "Reverb On" and the mix. */
    void applySettingsToModules() override;
    void onCabSelectionChanged (int index) override;
    /** Both skins read the packed asset archive that ships with the plug-in. */
    std::unique_ptr<KorvaneDigital::UILoading::ImageLoader> createUIImageLoader() override;
    /** That archive's state: missing, unreadable or failing its checksums. */
    juce::String describeDamagedFiles() override;
    /** The amplifier panel and the effects panel the editor builds. */
    juce::StringArray getSkinLayoutNames() const override { return { "metadata.xml", "metadata-fx.xml" }; }
    /** The family's skin widgets, and the hover-frame button for "HOOVERABLE" elements. */
    void registerGUIFactories() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The developer trees as one block of the plug-in state, and back. */
    void getChildClassStateInformation (juce::MemoryBlock& block) override;
    void setChildClassStateInformation (const void* data, int size) override;

    //==============================================================================
    // Each does exactly its step of updateNodeChannelsAndConnections().
    void insertVibratoNodesIntoGraph (int channels);
    void insertCompressorNodeIntoGraph (int channels);
    void insertOdPedalNodeIntoGraph (int channels);
    void insertSubbandReverbNodeIntoGraph (int channels);
    void insertClipperNodeAsFirst (int channels);
    void wirePannerIfMonoToStereo();
    void wireRoomReverbBeforeOutput();

    TonewickGemel::DeveloperTrees& getDeveloperTrees() noexcept { return *developerTrees; }

    juce::AudioParameterBool* pedalParameter = nullptr;

    NodePtr vibratoPreNode, vibratoPostNode, compressorNode, subbandReverbNode, odPedalNode, pannerNode,
        roomReverbNode, clipperNode;

private:
    /** The family's modules with this edition's amplifier, cabinets and effects. Runs before owner
        is constructed: the creators keep only its address and run once its members exist. */
    static Nimbleworks::ModuleFactory::CreatorMap getModuleConstructors (TonewickProcessorBase& owner);

    void createEffectModules();
    /** Gives node `channels` in and out and moves every connection leaving `other` through it. */
    void insertNodeAfter (const NodePtr& node, const NodePtr& other, int channels);
    /** The parameters whose changes the state blocks follow. */
    juce::Array<juce::AudioProcessorParameter*> watchedParameters() const;

    std::unique_ptr<TonewickGemel::DeveloperTrees> developerTrees;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickProcessor)
};
