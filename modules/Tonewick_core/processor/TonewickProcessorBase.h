#pragma once

#include "KX_core/buffers/OpalineBuffer.h"
#include "KX_core/gui_state/GuiStateListener.h"
#include "KX_core/processor/KorvaneProcessorBase.h"
#include "KX_core/processor/StateLoadReporting.h"
#include "Tonewick_core/amp/AmpProcessor.h"
#include "Tonewick_core/cabinet/CabProcessor.h"
#include "Tonewick_core/gate/AdaptiveGate.h"
#include "Tonewick_core/gate/GateModeParameters.h"
#include "Tonewick_core/gate/SkipGate.h"
#include "Tonewick_core/meters/TreeConnectedLevelMeterProcessor.h"
#include "Tonewick_core/processor/ChainHold.h"
#include "Tonewick_core/processor/FamilyParameters.h"
#include "Tonewick_core/processor/TwoInputMonoMix.h"
#include "Tonewick_core/state/CustomImpulseResponse.h"
#include "Tonewick_core/vorlex/Vorlex1Processor.h"
#include "dsp_utils/SmoothedBufferValue.h"
#include "kx_ui_loader/loader/ImageLoader.h"
#include "kx_ui_loader/loader/SkinImagePrefetch.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "nimbleworks/graph/ProcessorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

/**
    The processor layer every product of the family shares.

    It owns the host parameters, the processor graph with its five base nodes (audio input,
    amplifier, cabinet, Vorlex drive, audio output), the noise gate and skip gate, three level
    meters, the dry-path latency delay and the power switch's cross-fade, and runs every audio
    block through input gain, meters, gate, module chain, output gain and power fade.

    It also writes and reads the plug-in state (parameters, graph module states, cabinet choice,
    the user's impulse response and the product's own block) and keeps the user's impulse
    response.

    A product derives from it, builds its module factory and parameter layout before the base
    exists, inserts its own modules with the graph helpers in its override of
    updateNodeChannelsAndConnections(), adds its own block to the state through
    get/setChildClassStateInformation, and supplies the editor.
*/
class TonewickProcessorBase : public KorvaneProcessorBase,
                              public kx::StateLoadReporting,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AudioProcessorParameter::Listener
{
public:
    using NodePtr = Nimbleworks::ProcessorGraph::NodePtr;
    using GateMode = KorvaneDigital::Core::Params::GateMode;

    // Factory keys of the family's modules.
    static constexpr int inputModuleKey = 0;
    static constexpr int outputModuleKey = 1;
    static constexpr int ampModuleKey = 2;
    static constexpr int vorlexModuleKey = 3;
    static constexpr int equaliserModuleKey = 4; // registered only: the family's chain does not place it
    static constexpr int cabModuleKey = 5;

    /** Node property that, with "factoryId", identifies a node across save and load. */
    static const juce::Identifier nodeInstanceId;

    // GuiState properties the family owns.
    static const juce::Identifier inputPeakLId, inputPeakRId, outputPeakLId, outputPeakRId, postGatePeakLId, postGatePeakRId;
    static const juce::Identifier meterDecayTimeId, crossOver1Id, crossOver2Id, ampDspBypassId, vorlexBypassId,
        showReferenceImageId, cabIsOffPropertyId;

    // The plug-in state: root tag, version and attributes, in the order they are written.
    static const juce::String stateVersionNumber;
    static const juce::Identifier stateTag, versionNumberId, uiWidthId, monoOnId, cabIrValueId, ultraQualityOnId,
        customIrPathId, customIrWavDataId, customIrSampleRateId, childStateId, legacyParamTag;

    /** Limits on a state, checked before any of it is parsed: ours are far smaller (the largest
        part, an embedded response, is at most one second of one channel). */
    static constexpr size_t maximumStateBytes = 16u * 1024u * 1024u;
    static constexpr int maximumStateDepth = 64;

    static constexpr double powerFadeSeconds = 0.015;
    static constexpr float clipLevel = 0.99f;
    /** The rates the plug-in plays at; outside them (NaN included) it is silent and prepares
        nothing, so an absurd rate never sizes a buffer. */
    static constexpr double lowestSampleRate = 44000.0;
    static constexpr double highestSampleRate = 768000.0;
    /** The block path's entry replaces NaN and infinities by silence and holds the rest within
        +/-1000 (+60 dBFS): no module then meets a sample that could overflow its state. */
    static constexpr float inputSampleLimit = 1000.0f;
    /** The block path's last step holds what the host gets within +/-4 (+12 dBFS), whichever way
        it came (processed, faded, the dry path, the host's bypass): nothing the plug-in plays
        comes near it, while a burst at the entry's limit would reach the listener at +60 dBFS. */
    static constexpr float outputSampleLimit = 4.0f;
    static constexpr int maximumDryDelaySamples = 100;
    /** The editor's width limits; a saved "uiWidth" is kept within them. */
    static constexpr int minimumUiWidth = 502;
    static constexpr int maximumUiWidth = 5020;

    /** The family's parameters followed by the core's "DSP-Quality"; a product appends its own. */
    static TonewickFamily::ParameterList createFamilyParameterList();

    /** The family's module creators, for the product's factory: the audio input and output (keys
        0 and 1), the Vorlex drive (3), the seven-band equaliser (4) and an amplifier (2) on owner's skip gate whose
        configuration has no model, so it passes its input through. A product replaces key 2 with
        its edition's amplifier and adds its cabinet list as key 5; without a cabinet the base
        chain is not wired.
        The product calls this before owner is constructed: the creators keep only its address
        and run once its members exist. */
    static Nimbleworks::ModuleFactory::CreatorMap getFamilyModuleConstructors (TonewickProcessorBase& owner);

    TonewickProcessorBase (std::unique_ptr<Nimbleworks::ModuleFactory> factory,
                           juce::AudioProcessorValueTreeState::ParameterLayout layout,
                           const CoreResources& resources = CoreResources::fromInstalledTable());
    ~TonewickProcessorBase() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void numChannelsChanged() override;
    /** A new configuration rewires the chain: made with the chain held (ChainHold), so the
        modules' buses never change under a playing block and the output fades out and back in
        instead of cutting. */
    void refreshChannelConfig() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters() override { return createFamilyParameterList(); }

    //==============================================================================
    // The framework a product fills in.
    virtual int calculateTonewickLatency();
    virtual GateModeParameters getGateModeParameters (GateMode mode);
    virtual void loadDefaultModulesSettings() {}
    /** Wires the base chain from scratch. Call rewireGraph() to run it: that publishes the result
        to the audio thread in one piece. */
    virtual void updateNodeChannelsAndConnections();
    /** Links the modules to the processor (skip gate, linked bypass, parameter listeners) once,
        then applySettingsToModules(). */
    virtual void initializeModules();
    /** Hands the modules the processor's settings that they do not read themselves (bypasses,
        the user's response when it changed, the cabinet choice, the amplifier's quality and
        gain). Run at construction and by every state load; what did not change is left alone,
        so a module keeps playing undisturbed. */
    virtual void applySettingsToModules();
    /** The main skin's image source: the family reads the product's compiled-in resource table. */
    virtual std::unique_ptr<KorvaneDigital::UILoading::ImageLoader> createUIImageLoader();
    /** Registers the family's skin widgets with uiLoader; a product calls this, then adds its own. */
    virtual void registerGUIFactories();
    virtual void onCabSelectionChanged (int index);

    /** The product's own block of the plug-in state; the family's versions write and read nothing.
        An empty block is not saved. */
    virtual void getChildClassStateInformation (juce::MemoryBlock&) {}
    virtual void setChildClassStateInformation (const void*, int) {}

    /** Converts a state of the older format (no "versionNumber": "PARAM" children directly under
        the root) into a current root element, or returns null. A saved impulse-response path is
        loaded; a response the choice needs but that cannot be loaded turns the cabinet off. */
    virtual std::unique_ptr<juce::XmlElement> setLegacyStateInformation (const void* data, int sizeInBytes);
    /** The same for a state already parsed. */
    std::unique_ptr<juce::XmlElement> convertLegacyState (const juce::XmlElement& oldRoot);
    /** A state without version is taken only with our root tag and at least one attribute,
        parameter or part of ours: another plug-in's state is not ours. What else it holds is
        skipped, as a newer version's additions are. */
    bool isRecognisedLegacyState (const juce::XmlElement& oldRoot) const;
    /** Whether a state without version is laid out as the current one (its parameters in
        "PARAMETERS", or a saved graph), so that only the version was lost. */
    bool hasCurrentLayout (const juce::XmlElement& root) const;
    /** At least one attribute of ours, one of our parameters with a value, or a saved node that a
        live one takes: a state without any of these, nor our version, is refused. */
    bool holdsSomethingOfOurs (const juce::XmlElement& root) const;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override {}
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // Plug-in state. The host calls these on its message thread, or on another thread of its own
    // while it plays: a load never stops the sound. Only what differs from the live settings is
    // applied, each through the path the same change takes when made while playing (smoothed
    // parameters, cross-faded cabinet, bypass and model changes); modules whose settings did not
    // change keep their running state. A new channel set-up is the one change made with the chain
    // held (a 15 ms fade out and back in).
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    juce::Result loadStateReportingResult (const void* data, int sizeInBytes) override;

    /** Hands saved module states to the live modules: each live node gets the state of at most
        one saved node with the same module key and instance id, as it was saved, and only when
        it differs from what the module holds. No module is built; nodes and connections of the
        live graph do not change. */
    void loadGraphState (const juce::XmlElement& graphElement);

    /** Loads the user's impulse-response file (first second, one or two channels) and selects
        it (cabinet index 2). On failure raises exactly one error flag and changes nothing else.
        Message thread. */
    bool setCustomIRPath (juce::StringRef path);
    juce::StringRef getCustomIRPath() const noexcept { return customIr.getPath(); }
    const CustomImpulseResponse& getCustomImpulseResponse() const noexcept { return customIr; }
    void resetNeedsToDisplayCustomIrError();
    /** Why the last setCustomIRPath failed, a sentence for the user; empty once reset. */
    juce::String getCustomIrErrorReason() const;

    /** What is wrong with the files the editor is drawn from, in words for the user; empty when
        nothing is. The editor checks it once when it opens. */
    virtual juce::String describeDamagedFiles() { return {}; }

    /** True when the cabinet module can play that index (no cabinet, or one with a response; the
        user's response counts once held). Message thread. */
    bool isPlayableCabinet (int index) const;

    //==============================================================================
    /** Rebuilds the graph's wiring; the audio thread keeps playing the previous wiring until the
        new one is complete. Message thread, or a host thread while the host does not process. */
    void rewireGraph();

    NodePtr createModule (int factoryId, int instanceId);
    NodePtr getNode (int factoryId, int instanceId) const;
    void setNodeBuses (const NodePtr& node, int numInputs, int numOutputs);
    void connectNodes (const NodePtr& source, const NodePtr& destination, bool stereo);
    void connectNodesMonoToStereo (const NodePtr& source, const NodePtr& destination, int sourceOutputs);
    /** Moves every connection leaving `other` so that it passes through `node` first. */
    void placeNodeAfterOther (const NodePtr& node, const NodePtr& other);
    void removeOutputConnections (const NodePtr& node);
    /** One connection made or removed the way the current rewiring makes its own. */
    void addConnection (const juce::AudioProcessorGraph::Connection& connection);
    void removeConnection (const juce::AudioProcessorGraph::Connection& connection);

    Nimbleworks::ProcessorGraph& getGraph() noexcept { return *graph; }
    /** The main skin's loader, whose parent is skinComponent. The skin is built on the first
        call, once per processor, also when two threads ask at the same time. */
    KorvaneDigital::UILoading::UILoader& getUILoader();

    /** Starts decoding the images of the skin layouts (getSkinLayoutNames) in the background,
        so that the editor, opened later, finds them decoded; the processor holds them from then
        on, as it holds its skin once built. The plug-in and the standalone application start it
        at construction, an editor when it opens. Calling it again does nothing. */
    void prefetchSkinImages();
    /** Blocks until the prefetch (when one was started) has decoded everything. */
    void waitForSkinPrefetch();
    /** The layouts whose images the prefetch decodes: the main skin's, and a product's others. */
    virtual juce::StringArray getSkinLayoutNames() const { return { "metadata.xml" }; }

    //==============================================================================
    /** Blends `processed` into `destination` (the latency-aligned dry input) by the power fade,
        which ramps over 15 ms towards off or on. */
    void crossFadeBuffers (juce::AudioBuffer<float>& destination, juce::AudioBuffer<float>& processed, bool powerOff);

    /** Multiplies every channel by a linear ramp from fromDb to toDb (-100 dB or less is
        silence): sample i of N gets a + i (b - a) / N. A buffer marked clear is left alone. */
    static void applyGainRamp (juce::AudioBuffer<float>& buffer, float fromDb, float toDb);
    void refreshUltraQualityMode();
    void setDecayTimeOnMeters (float milliseconds);
    void setGateMode (int mode);
    void setGateThreshold (float thresholdDb);
    void setDefaultUltraQualitySetting();
    void setGateDefaultSettings();
    void setTonewickLatency();

    bool checkAndResetInputClipped (int channel);
    bool checkAndResetOutputClipped (int channel);
    bool checkAndResetPostGateClipped();

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    std::function<void()> onSetStateUpdate = [] {};

    /** Starts the timers that run on the message thread and read or write the GUI state and the
        graph: the meters' publishing and the channel-layout watch. Never at construction, which a
        host may run on a thread of its own while the message thread runs timers: an editor starts
        them, and so does the end of every preparation (the processor is whole by then). */
    void startMessageThreadTimers();

    kx::TreeConnectedLevelMeterProcessor<2> inputMeter { false, 60.0f };
    kx::TreeConnectedLevelMeterProcessor<2> outputMeter { false, 60.0f };
    kx::TreeConnectedLevelMeterProcessor<2> postGateMeter { true, 60.0f };

    SkipGate<float> skipGate;
    std::atomic<bool> skipGateClosedFlag { false };

    OpalineBuffer processBuffer, fadeBuffer, metronomeBuffer;
    AdaptiveGate<float> gate;

protected:
    std::unique_ptr<Nimbleworks::ModuleFactory> moduleFactory;
    std::unique_ptr<Nimbleworks::ProcessorGraph> graph;

public:
    AmpProcessor* ampProcessor = nullptr;
    CabProcessor* cabProcessor = nullptr;
    Vorlex1Processor* vorlexProcessor = nullptr;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> dryLatencyDelay { maximumDryDelaySamples };
    NodePtr inputNode, outputNode, ampNode, cabNode, vorlexNode;

    juce::Component skinComponent;
    // Destroyed before skinComponent, the loader (with the skin's components) first.
    std::unique_ptr<KorvaneDigital::UILoading::ImageLoader> uiImageLoader;
    std::unique_ptr<KorvaneDigital::UILoading::UILoader> uiLoader;
    std::unique_ptr<KorvaneDigital::UILoading::SkinImagePrefetch> skinPrefetch;

    /** Runs on the audio thread once a power fade-out has ended; by default raises
        pluginFadedOut, which the message thread may read and reset. */
    std::function<void()> onPluginWasBypassed;
    std::atomic<bool> pluginFadedOut { false };
    dsputils::SmoothedBufferValue<float> powerFade;

    int uiWidth = 903;
    /** Raised by a failed setCustomIRPath: no file or no reader for it; reading failed; longer
        than 15 seconds. The editor shows the first raised one and resets them. */
    std::atomic<bool> customIrLoadError { false }, customIrReadError { false }, customIrTooLongError { false };

    /** The cabinet choice. Anything may write it; the block path (or a load) hands it to the
        cabinet module, and an index the module refuses is put back to the previous choice. */
    std::atomic<int> cabIrValue { 0 };
    std::atomic<int> appliedCabIrValue { 0 };
    std::atomic<bool> gateModeReloadRequested { false };

    std::array<std::atomic<bool>, 2> inputClipped { false, false };
    std::array<std::atomic<bool>, 2> outputClipped { false, false };
    std::atomic<bool> postGateClipped { false };

    GuiStateListener::CallbackMap guiStateUpdateFunctions;

protected:
    // Cached once: the audio thread never looks parameters up by name.
    std::atomic<float>* powerParam = nullptr;
    std::atomic<float>* ampGainParam = nullptr;
    std::atomic<float>* gateEnableParam = nullptr;
    std::atomic<float>* gateModeParam = nullptr;
    std::atomic<float>* gateThresholdParam = nullptr;
    std::atomic<float>* inputGainParam = nullptr;
    std::atomic<float>* outputGainParam = nullptr;
    juce::RangedAudioParameter* ampGainParameter = nullptr;

    float lastGateThresholdDb = -130.0f;
    int lastGateMode = 0;
    bool gateWasOn = false; // the gate switch as the last block saw it
    float previousInputGainDb = -100.0f;
    float previousOutputGainDb = -100.0f;
    bool powerWasOff = true;
    bool sampleRateUnsupported = false;
    /** The host's own bypass (processBlockBypassed) for the block being played: it switches off
        like the power switch, through the same fade, and leaves the same latency-aligned dry input. */
    bool hostBypassed = false;
    /** Nothing has played since preparation: the first block starts switched as it asks, unfaded. */
    bool firstBlockSincePreparation = true;

    class ChannelConfigTimerCallback : public juce::Timer
    {
    public:
        explicit ChannelConfigTimerCallback (TonewickProcessorBase& owner) : processor (owner) {}
        void timerCallback() override;

        int lastChannelConfig = 0;

    private:
        TonewickProcessorBase& processor;
    };

    ChannelConfigTimerCallback channelConfigTimer { *this };
    /** The configuration the chain was last wired for (rewireGraph). */
    std::atomic<int> wiredChannelConfig { -1 };
    void rewireIfWiredForAnotherConfig();
    std::atomic<bool> messageThreadTimersStarted { false };

    /** Builds the main skin: image loader, skin loader over skinComponent, factories, "metadata.xml". */
    void initializeUILoader();

private:
    /** Held while a thread hands the cabinet module a choice. The message thread waits for it
        (the audio thread holds it only for one lock-free hand-over); the audio thread never
        waits: when it finds the flag taken it leaves the pending choice for its next block. */
    class ScopedCabHandOver
    {
    public:
        explicit ScopedCabHandOver (std::atomic_flag& flagToHold);
        ~ScopedCabHandOver();

    private:
        std::atomic_flag& flag;
    };

    /** A refused state leaves everything as it was; the failure says why, for the user. */
    juce::Result loadStateFrom (const void* data, int sizeInBytes);
    /** Takes the state's impulse response; returns the cabinet to select, which is the requested
        one unless that is the user's cabinet and the state leaves it with nothing to play. */
    int readCustomImpulseResponseFrom (const juce::XmlElement& root, int requestedCabinet);
    void readParametersFrom (const juce::XmlElement& root);
    /** Converts the held impulse response for the cabinet module and gives it to it, unless the
        module has that very response already. */
    void installCustomImpulseResponse();
    /** Hands the cabinet module cabIrValue from the message thread, kept apart from the block path. */
    void selectCabinetFromMessageThread();
    /** Gives the module `index`; when it refuses, cabIrValue goes back to the applied choice
        (unless it changed meanwhile) and false is returned. Any thread; never logs. */
    bool applyCabinetChoice (int index);

    void initializeGraph();
    void addGuiStateUpdateFunctions();
    void setInitialGuiState();
    //==============================================================================
    // The block path's steps, in the order processSlice() runs them (TonewickProcessorBlockPath.cpp).
    struct BlockSettings
    {
        int channelConfig = Stereo;
        bool powerOff = false; // the power switch off or the host's bypass on
        float inputGainDb = 0.0f, outputGainDb = 0.0f;
    };

    void processHostBlock (juce::AudioBuffer<float>& host, juce::MidiBuffer& midi, bool bypassedByHost);
    void processSlice (juce::AudioBuffer<float>& host, juce::MidiBuffer& midi);
    BlockSettings readBlockSettings() const noexcept;
    juce::AudioBuffer<float>& copyHostInputToWorkBuffer (const juce::AudioBuffer<float>& host, int config);
    void restartGainsAndSmoothers (const BlockSettings& settings);
    void meterInput (const juce::AudioBuffer<float>& work);
    void makeHostInputFinite (juce::AudioBuffer<float>& host) noexcept;
    void limitHostOutput (juce::AudioBuffer<float>& host) noexcept;
    void delayDryPath (juce::AudioBuffer<float>& host);
    bool powerFadeHasEnded() const noexcept;
    void computeGateGains (const juce::AudioBuffer<float>& work, bool justSwitchedOn);
    void handOverPendingCabinetChoice();
    void applyGateGains (juce::AudioBuffer<float>& work);
    void mixProcessedIntoHost (juce::AudioBuffer<float>& host, juce::AudioBuffer<float>& work, bool powerOff);
    void raiseForLogicMonoToStereo (juce::AudioBuffer<float>& host, int config);
    void meterOutput (const juce::AudioBuffer<float>& host);
    void feedRecorderAndMetronome (juce::AudioBuffer<float>& host);
    //==============================================================================

    void primeGraphForFullBlocks();
    void setModuleBypass (KorvaneProcessorModuleBase* module, bool bypassed);
    float getGuiStateFloat (const juce::Identifier& property) const;
    float normalisedAmpGain() const;
    void applyPendingGuiStateWrites();
    void distributeNodesVertically();

    static void checkClipping (kx::TreeConnectedLevelMeterProcessor<2>& meter, int numChannels);

    std::unique_ptr<GuiStateListener> guiStateListener;
    std::once_flag uiLoaderOnce;

    int preparedBlockSize = 0;
    bool hostIsLogic = false;
    bool runsStandalone = false;
    Nimbleworks::ProcessorGraph::UpdateKind editUpdateKind = Nimbleworks::ProcessorGraph::UpdateKind::sync;
    /** "cabIsOff" written from the audio thread waits here for the message thread: -1 none, else 0/1. */
    std::atomic<int> pendingCabIsOff { -1 };
    std::atomic_flag cabHandOverBusy = ATOMIC_FLAG_INIT;
    TwoInputMonoMix monoInputMix;
    bool monoMixWasRunning = false;
    CustomImpulseResponse customIr;
    /** The version of customIr the cabinet module was last given; none at first. */
    std::optional<juce::uint64> installedCustomIrVersion;
    ChainHold chainHold;
    juce::String customIrErrorReason;
    mutable std::mutex customIrErrorLock;
    /** The outcome of the last setStateInformation (host thread or message thread). */
    juce::Result lastStateLoadResult = juce::Result::ok();
    /** Set while loadStateReportingResult loads: its caller tells the user of a refusal. */
    std::atomic<bool> loadingForACallerThatTells { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickProcessorBase)
};
