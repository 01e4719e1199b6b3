#pragma once

#include "KX_core/buffers/OpalineBuffer.h"
#include "KX_core/gui_state/GuiStateListener.h"
#include "KX_core/processor/KorvaneProcessorBase.h"
#include "nimbleworks/graph/ProcessorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor: the core base around a processor graph that runs from the audio
    input to the audio output, "DSP-Quality" as its parameter, state save and restore, and JUCE's
    generic editor. The sound modules join the graph through the module factory. */
class TonewickProcessor : public KorvaneProcessorBase
{
public:
    static constexpr int inputModuleKey = 0;
    static constexpr int outputModuleKey = 1;

    static const juce::String versionNumber;
    static const juce::Identifier stateTag;
    static const juce::Identifier versionNumberId;
    static const juce::Identifier monoOnId;
    static const juce::Identifier ultraQualityOnId;
    static const juce::Identifier parametersTag;

    TonewickProcessor();
    ~TonewickProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void numChannelsChanged() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;

    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Rebuilds the graph's wiring for the current channel configuration. */
    virtual void updateNodeChannelsAndConnections();

    /** Hands the saved module states to the live modules of the same node id. */
    void loadGraphState (const juce::XmlElement& graphElement);

    Nimbleworks::ProcessorGraph& getGraph() noexcept { return *graph; }

    juce::AudioProcessorValueTreeState parameters;

private:
    static Nimbleworks::ModuleFactory::CreatorMap getModuleConstructors();
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    std::unique_ptr<Nimbleworks::ModuleFactory> moduleFactory;
    std::unique_ptr<Nimbleworks::ProcessorGraph> graph;
    Nimbleworks::ProcessorGraph::NodePtr inputNode, outputNode;

    // A new channel configuration (mono input mode switched, layout changed) rewires the graph.
    GuiStateListener::CallbackMap guiStateUpdateFunctions {
        { juce::Identifier (channelConfigPropertyId), [this] (const juce::var&) { updateNodeChannelsAndConnections(); } },
    };
    std::unique_ptr<GuiStateListener> guiStateListener;

    OpalineBuffer processBuffer;
    OpalineBuffer metronomeBuffer;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickProcessor)
};
