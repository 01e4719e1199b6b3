#include "Tonewick_core/processor/TonewickProcessorBase.h"

#include "KX_core/assets/KXImageAssets.h"
#include "KX_core/tuner_display/TunerAssets.h"

#include "KX_dsp_modules/smoothing/SmootherResettable.h"
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"
#include "Tonewick_core/skin/SkinWidgetFactories.h"
#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/loader/BinaryAssetImageLoader.h"
#include "nimbleworks/graph/ScopedGraphEdit.h"

#include <cmath>
#include <set>

using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;
using UpdateKind = Nimbleworks::ProcessorGraph::UpdateKind;
using KorvaneDigital::HostEnvironment;
namespace Params = KorvaneDigital::Core::Params;

const juce::Identifier TonewickProcessorBase::nodeInstanceId { "nodeInstanceId" };
const juce::Identifier TonewickProcessorBase::inputPeakLId { "inputPeakL" };
const juce::Identifier TonewickProcessorBase::inputPeakRId { "inputPeakR" };
const juce::Identifier TonewickProcessorBase::outputPeakLId { "outputPeakL" };
const juce::Identifier TonewickProcessorBase::outputPeakRId { "outputPeakR" };
const juce::Identifier TonewickProcessorBase::postGatePeakLId { "postGatePeakL" };
const juce::Identifier TonewickProcessorBase::postGatePeakRId { "postGatePeakR" };
const juce::Identifier TonewickProcessorBase::meterDecayTimeId { "meterDecayTime" };
const juce::Identifier TonewickProcessorBase::crossOver1Id { "crossOver1" };
const juce::Identifier TonewickProcessorBase::crossOver2Id { "crossOver2" };
const juce::Identifier TonewickProcessorBase::ampDspBypassId { "ampDspBypass" };
const juce::Identifier TonewickProcessorBase::vorlexBypassId { "vorlexBypass" };
const juce::Identifier TonewickProcessorBase::showReferenceImageId { "showReferenceImage" };
const juce::Identifier TonewickProcessorBase::cabIsOffPropertyId { "cabIsOff" };

namespace
{
const juce::String nullNodesMessage { "One or more of the nodes is null, returning" };

bool rateIs (double rate, double nominal) noexcept
{
    return std::abs (rate - nominal) < 1.0e-4;
}

/** The family's own amplifier configuration: no model, so the amplifier passes its input through
    until a product supplies its edition's configuration. */
class NoModelAmpConfig : public TonewickConfigBase
{
public:
    juce::Identifier getCurrentModelId() const override { return {}; }
};
} // namespace

//==============================================================================
TonewickFamily::ParameterList TonewickProcessorBase::createFamilyParameterList()
{
    auto list = TonewickFamily::createFamilyParameters();

    for (auto& parameter : createCoreParameters())
        list.push_back (std::move (parameter));

    return list;
}

Nimbleworks::ModuleFactory::CreatorMap TonewickProcessorBase::getFamilyModuleConstructors (TonewickProcessorBase& owner)
{
    auto* processor = &owner;

    return {
        { ampModuleKey, [processor] { return std::make_unique<AmpProcessor> (processor->skipGate, std::make_unique<NoModelAmpConfig>()); } },
        { vorlexModuleKey, [] { return std::make_unique<Vorlex1Processor>(); } },
        { equaliserModuleKey, [] { return std::make_unique<kx::SimpleEQProcessor>(); } },
        { inputModuleKey, [] { return std::make_unique<IOProcessor> (IOProcessor::audioInputNode); } },
        { outputModuleKey, [] { return std::make_unique<IOProcessor> (IOProcessor::audioOutputNode); } },
    };
}

TonewickProcessorBase::TonewickProcessorBase (std::unique_ptr<Nimbleworks::ModuleFactory> factory,
                                              juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                              const CoreResources& resources)
    : KorvaneProcessorBase (parameters, resources),
      parameters (*this, nullptr, "PARAMETERS", std::move (layout)),
      moduleFactory (std::move (factory))
{
    // The audio thread never logs: JUCE's process-wide logger may be installed or removed by
    // another instance meanwhile, and without one JUCE writes to stderr.
    onPluginWasBypassed = [this] { pluginFadedOut = true; };

    addGuiStateUpdateFunctions();
    guiStateListener = std::make_unique<GuiStateListener> (guiState, &guiStateUpdateFunctions);

    if (HostEnvironment::current().isStandalone())
        uiWidth = 1000;

    initializeGraph();
    setLatencySamples (0);

    dspQualityParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (DspQualityParamId.getParamID()));
    setUltraQualityOn (true);
    addParameterListeners();

    setDefaultStereoSetting();
    setDefaultUltraQualitySetting();
    setGateDefaultSettings();
    postGateMeter.setDecayTime (50.0f);

    ampGainParam = parameters.getRawParameterValue (MAIN_GAIN_ID.getParamID());
    ampGainParameter = parameters.getParameter (MAIN_GAIN_ID.getParamID());
    powerParam = parameters.getRawParameterValue (PLUGIN_BYPASS_INVERSE_ID.getParamID());
    gateEnableParam = parameters.getRawParameterValue (Params::GATE_ON_ID.getParamID());
    gateModeParam = parameters.getRawParameterValue (Params::GATE_MODE_ID.getParamID());
    gateThresholdParam = parameters.getRawParameterValue (Params::GATE_THRESHOLD_ID.getParamID());
    inputGainParam = parameters.getRawParameterValue (Params::INPUT_GAIN_ID.getParamID());
    outputGainParam = parameters.getRawParameterValue (Params::OUTPUT_GAIN_ID.getParamID());

    setInitialGuiState();
    TonewickProcessorBase::initializeModules();
}

TonewickProcessorBase::~TonewickProcessorBase()
{
    parameters.removeParameterListener (MAIN_GAIN_ID.getParamID(), this);
    parameters.removeParameterListener (DspQualityParamId.getParamID(), this);

    channelConfigTimer.stopTimer();
    guiStateListener = nullptr;

    const Nimbleworks::ScopedGraphEdit edit;
    ampProcessor = nullptr;
    cabProcessor = nullptr;
    vorlexProcessor = nullptr;
    inputNode = outputNode = ampNode = cabNode = vorlexNode = nullptr;
    graph = nullptr;
}

//==============================================================================
void TonewickProcessorBase::addGuiStateUpdateFunctions()
{
    guiStateUpdateFunctions = {
        { ampDspBypassId, [this] (const juce::var& value) { setModuleBypass (ampProcessor, (bool) value); } },
        { vorlexBypassId, [this] (const juce::var& value) { setModuleBypass (vorlexProcessor, (bool) value); } },
        { juce::Identifier (channelConfigPropertyId), [this] (const juce::var&) { rewireGraph(); } },
        { meterDecayTimeId, [this] (const juce::var& value) { setDecayTimeOnMeters ((float) value); } },
        { AmpProcessor::ampClipperInId, [this] (const juce::var& value) {
             if (ampProcessor != nullptr)
                 ampProcessor->setClipperIOParams ((float) value, getGuiStateFloat (AmpProcessor::ampClipperOutId));
         } },
        { AmpProcessor::ampClipperOutId, [this] (const juce::var& value) {
             if (ampProcessor != nullptr)
                 ampProcessor->setClipperIOParams (getGuiStateFloat (AmpProcessor::ampClipperInId), (float) value);
         } },
        { AmpProcessor::ampDspOutId, [this] (const juce::var& value) {
             if (ampProcessor != nullptr)
                 ampProcessor->setGainParameters (0.0f, (float) value);
         } },
        { CabProcessor::convolutionOutId, [this] (const juce::var& value) {
             if (cabProcessor != nullptr)
                 cabProcessor->setTrimDB ((float) value);
         } },
        { Vorlex1Processor::vorlexAmountId, [this] (const juce::var& value) {
             if (vorlexProcessor != nullptr)
                 vorlexProcessor->setAmount ((float) value);
         } },
        { Vorlex1Processor::vorlexDriveId, [this] (const juce::var& value) {
             if (vorlexProcessor != nullptr)
                 vorlexProcessor->setTrimDB ((float) value, getGuiStateFloat (Vorlex1Processor::vorlexOutBoostId));
         } },
        { Vorlex1Processor::vorlexOutBoostId, [this] (const juce::var& value) {
             if (vorlexProcessor != nullptr)
                 vorlexProcessor->setTrimDB (getGuiStateFloat (Vorlex1Processor::vorlexDriveId), (float) value);
         } },
    };
}

void TonewickProcessorBase::startMessageThreadTimers()
{
    // An editor (message thread) and a preparation (a host's thread) may both come first.
    if (messageThreadTimersStarted.exchange (true))
        return;

    for (auto* meter : { &inputMeter, &postGateMeter, &outputMeter })
        meter->startPublishing();

    channelConfigTimer.startTimerHz (30);
}

void TonewickProcessorBase::setInitialGuiState()
{
    for (const auto& id : { inputPeakLId, inputPeakRId, outputPeakLId, outputPeakRId, postGatePeakLId, postGatePeakRId })
        guiState.setProperty (id, 0.0, nullptr);

    guiState.setProperty (meterDecayTimeId, 200.0, nullptr);

    inputMeter.bindToTree (guiState, inputPeakLId, inputPeakRId);
    outputMeter.bindToTree (guiState, outputPeakLId, outputPeakRId);
    postGateMeter.bindToTree (guiState, postGatePeakLId, postGatePeakRId);

    guiState.setProperty (crossOver1Id, 0.3, nullptr);
    guiState.setProperty (crossOver2Id, 0.6, nullptr);
    guiState.setProperty (ampDspBypassId, false, nullptr);
    guiState.setProperty (vorlexBypassId, false, nullptr);
    guiState.setProperty (showReferenceImageId, false, nullptr);
    guiState.setProperty (juce::Identifier (channelConfigPropertyId), (int) getChannelConfig(), nullptr);
    guiState.setProperty (cabIsOffPropertyId, false, nullptr);
}

float TonewickProcessorBase::getGuiStateFloat (const juce::Identifier& property) const
{
    return (float) guiState.getProperty (property, 0.0);
}

void TonewickProcessorBase::setModuleBypass (KorvaneProcessorModuleBase* module, bool bypassed)
{
    if (module != nullptr)
        if (auto* bypass = module->getBypassParameter())
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

float TonewickProcessorBase::normalisedAmpGain() const
{
    if (ampGainParameter == nullptr || ampGainParam == nullptr)
        return 0.0f;

    return ampGainParameter->convertTo0to1 (ampGainParam->load());
}

//==============================================================================
void TonewickProcessorBase::initializeGraph()
{
    const Nimbleworks::ScopedGraphEdit edit;

    inputNode = outputNode = ampNode = cabNode = vorlexNode = nullptr;
    graph = std::make_unique<Nimbleworks::ProcessorGraph> (*moduleFactory, Nimbleworks::ProcessorGraph::GuiConfig { false, true, true });
    graph->graph.setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), getSampleRate(), getBlockSize());
    graph->graph.setLatencySamples (getLatencySamples());

    inputNode = createModule (inputModuleKey, 0);
    outputNode = createModule (outputModuleKey, 0);
    cabNode = createModule (cabModuleKey, 0);
    vorlexNode = createModule (vorlexModuleKey, 0);
    ampNode = createModule (ampModuleKey, 0);

    const auto processorOf = [] (const NodePtr& node) { return node != nullptr ? node->getProcessor() : nullptr; };
    ampProcessor = dynamic_cast<AmpProcessor*> (processorOf (ampNode));
    cabProcessor = dynamic_cast<CabProcessor*> (processorOf (cabNode));
    vorlexProcessor = dynamic_cast<Vorlex1Processor*> (processorOf (vorlexNode));

    rewireGraph();
}

void TonewickProcessorBase::rewireGraph()
{
    if (graph == nullptr)
        return;

    const Nimbleworks::ScopedGraphEdit edit;
    wiredChannelConfig = (int) getChannelConfig();

    // Every edit below only marks the graph dirty; the one synchronous update at the end renders
    // the finished wiring, so the audio thread goes from the old wiring straight to the new one.
    // JUCE leaves the marks pending and renders the same wiring again later, from the message
    // loop, while the audio may be back. When nothing can play the graph (the chain held by this
    // thread, or nothing prepared) and this is the message thread, each edit is rendered at once
    // instead, and nothing is left pending.
    const auto outerKind = editUpdateKind;
    const auto nothingPlays = chainHold.isHeldByThisThread() || ! chainHold.isPrepared();
    editUpdateKind = nothingPlays && juce::MessageManager::existsAndIsCurrentThread() ? UpdateKind::sync : UpdateKind::async;
    updateNodeChannelsAndConnections();
    editUpdateKind = outerKind;

    if (outerKind == UpdateKind::sync)
        graph->graph.removeIllegalConnections (UpdateKind::sync);
}

void TonewickProcessorBase::updateNodeChannelsAndConnections()
{
    if (outputNode == nullptr || inputNode == nullptr || cabNode == nullptr || vorlexNode == nullptr || ampNode == nullptr)
    {
        juce::Logger::writeToLog (nullNodesMessage);
        return;
    }

    // A take keeps one channel count: a change of the channel set-up ends the running take.
    recorder.setNumChannels (getChannelConfig() == Mono ? 1 : 2);

    for (const auto& connection : graph->graph.getConnections())
        graph->removeConnection (connection, editUpdateKind);

    const auto inputs = getTotalNumInputChannels();
    const auto workingInputs = getIsMono() ? 1 : inputs;
    graph->graph.setPlayConfigDetails (workingInputs, getTotalNumOutputChannels(), getSampleRate(), getBlockSize());

    const auto stereo = ! getIsMono() && inputs >= 2;
    connectNodes (inputNode, ampNode, stereo);
    connectNodes (ampNode, cabNode, stereo);
    connectNodes (cabNode, vorlexNode, stereo);

    if (getChannelConfig() == MonoToStereo)
        connectNodesMonoToStereo (vorlexNode, outputNode, 1);
    else
        connectNodes (vorlexNode, outputNode, stereo);

    distributeNodesVertically();
}

TonewickProcessorBase::NodePtr TonewickProcessorBase::createModule (int factoryId, int instanceId)
{
    if (graph == nullptr)
        return {};

    auto node = graph->createModule (factoryId, 0.5, 0.5);

    if (node != nullptr)
        node->properties.set (nodeInstanceId, instanceId);

    return node;
}

TonewickProcessorBase::NodePtr TonewickProcessorBase::getNode (int factoryId, int instanceId) const
{
    if (graph == nullptr)
        return {};

    for (auto* node : graph->graph.getNodes())
    {
        const auto& properties = node->properties;

        if (properties.contains (Nimbleworks::ProcessorGraph::factoryId) && properties.contains (nodeInstanceId)
            && (int) properties[Nimbleworks::ProcessorGraph::factoryId] == factoryId && (int) properties[nodeInstanceId] == instanceId)
            return node;
    }

    return {};
}

void TonewickProcessorBase::setNodeBuses (const NodePtr& node, int numInputs, int numOutputs)
{
    if (node == nullptr || graph == nullptr)
        return;

    auto* processor = node->getProcessor();

    // The graph's I/O nodes take their channel counts from the graph itself.
    if (auto* io = dynamic_cast<IOProcessor*> (processor))
    {
        io->setParentGraph (&graph->graph);
        return;
    }

    const auto setOf = [] (int channels) {
        return channels > 0 ? juce::AudioChannelSet::canonicalChannelSet (channels) : juce::AudioChannelSet::disabled();
    };

    auto layout = processor->getBusesLayout();

    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = setOf (numInputs);

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = setOf (numOutputs);

    // An unchanged layout is not set again: modules reallocate when their channel counts change.
    if (layout != processor->getBusesLayout())
        processor->setBusesLayout (layout);
}

void TonewickProcessorBase::connectNodes (const NodePtr& source, const NodePtr& destination, bool stereo)
{
    if (source == nullptr || destination == nullptr)
        return;

    const auto workingInputs = getIsMono() ? 1 : getTotalNumInputChannels();
    const auto busChannels = stereo ? getTotalNumOutputChannels() : 1;
    const auto destinationIsOutput = destination->nodeID == outputNode->nodeID;

    setNodeBuses (source, workingInputs, busChannels);
    setNodeBuses (destination, busChannels, destinationIsOutput ? 0 : busChannels);

    graph->addConnection ({ { source->nodeID, 0 }, { destination->nodeID, 0 } }, editUpdateKind);

    if (stereo)
        graph->addConnection ({ { source->nodeID, 1 }, { destination->nodeID, 1 } }, editUpdateKind);
}

void TonewickProcessorBase::connectNodesMonoToStereo (const NodePtr& source, const NodePtr& destination, int sourceOutputs)
{
    if (source == nullptr || destination == nullptr)
        return;

    const auto destinationIsOutput = destination->nodeID == outputNode->nodeID;

    setNodeBuses (source, 1, sourceOutputs);
    setNodeBuses (destination, 2, destinationIsOutput ? 0 : 2);

    graph->addConnection ({ { source->nodeID, 0 }, { destination->nodeID, 0 } }, editUpdateKind);
    graph->addConnection ({ { source->nodeID, sourceOutputs > 1 ? 1 : 0 }, { destination->nodeID, 1 } }, editUpdateKind);
}

void TonewickProcessorBase::placeNodeAfterOther (const NodePtr& node, const NodePtr& other)
{
    if (node == nullptr || other == nullptr || graph == nullptr)
        return;

    const auto connections = graph->graph.getConnections();

    for (const auto& c : connections)
    {
        if (c.source.nodeID != other->nodeID)
            continue;

        graph->removeConnection (c, editUpdateKind);
        graph->addConnection ({ { other->nodeID, c.source.channelIndex }, { node->nodeID, c.destination.channelIndex } }, editUpdateKind);
    }

    for (const auto& c : connections)
        if (c.source.nodeID == other->nodeID)
            graph->addConnection ({ { node->nodeID, c.source.channelIndex }, c.destination }, editUpdateKind);

    distributeNodesVertically();
}

void TonewickProcessorBase::removeOutputConnections (const NodePtr& node)
{
    if (node == nullptr || graph == nullptr)
        return;

    for (const auto& c : graph->graph.getConnections())
        if (c.source.nodeID == node->nodeID)
            graph->removeConnection (c, editUpdateKind);
}

void TonewickProcessorBase::addConnection (const juce::AudioProcessorGraph::Connection& connection)
{
    if (graph != nullptr)
        graph->addConnection (connection, editUpdateKind);
}

void TonewickProcessorBase::removeConnection (const juce::AudioProcessorGraph::Connection& connection)
{
    if (graph != nullptr)
        graph->removeConnection (connection, editUpdateKind);
}

void TonewickProcessorBase::distributeNodesVertically()
{
    const auto& nodes = graph->graph.getNodes();
    const auto connections = graph->graph.getConnections();

    std::set<juce::AudioProcessorGraph::NodeID> hasInput;
    for (const auto& c : connections)
        hasInput.insert (c.destination.nodeID);

    juce::Array<juce::AudioProcessorGraph::Node*> chain;

    for (auto* node : nodes)
    {
        if (hasInput.count (node->nodeID) == 0)
        {
            chain.add (node);
            break;
        }
    }

    while (! chain.isEmpty())
    {
        juce::AudioProcessorGraph::Node* next = nullptr;

        for (const auto& c : connections)
        {
            if (c.source.nodeID == chain.getLast()->nodeID)
            {
                next = graph->graph.getNodeForId (c.destination.nodeID);

                if (next != nullptr)
                    break;
            }
        }

        // A cycle would never end the chain.
        if (next == nullptr || chain.contains (next))
            break;

        chain.add (next);
    }

    const auto spacing = connections.empty() || chain.isEmpty() ? 0.9 : 0.9 / chain.size();

    for (int i = 0; i < chain.size(); ++i)
    {
        chain[i]->properties.set (Nimbleworks::ProcessorGraph::xPosId, 0.5);
        chain[i]->properties.set (Nimbleworks::ProcessorGraph::yPosId, 0.1 + i * spacing);
    }
}

void TonewickProcessorBase::ChannelConfigTimerCallback::timerCallback()
{
    processor.applyPendingGuiStateWrites();

    const auto config = (int) processor.getChannelConfig();

    if (config == lastChannelConfig)
        return;

    juce::Logger::writeToLog ("Channel config changed to " + getChannelConfigDisplayString (config));
    processor.rewireIfWiredForAnotherConfig();
    lastChannelConfig = config;
}

void TonewickProcessorBase::rewireIfWiredForAnotherConfig()
{
    // The GuiState listener rewires as the configuration changes: the timer only catches one that
    // changed without telling, and then rewires with the chain held like the listener.
    if (wiredChannelConfig.load() != (int) getChannelConfig())
        chainHold.holdWhile ([this] { rewireGraph(); });
}

void TonewickProcessorBase::applyPendingGuiStateWrites()
{
    const auto cabIsOff = pendingCabIsOff.exchange (-1);

    if (cabIsOff >= 0)
        guiState.setProperty (cabIsOffPropertyId, cabIsOff == 1, nullptr);
}

void TonewickProcessorBase::numChannelsChanged()
{
    KorvaneProcessorBase::numChannelsChanged();
    rewireGraph();
}

void TonewickProcessorBase::refreshChannelConfig()
{
    // The GuiState listener rewires the chain on a new configuration, and the audio thread takes
    // the new configuration's channel count at its next block: both with the chain held.
    if (getChannelConfig() == channelConfigForAudio.load())
        KorvaneProcessorBase::refreshChannelConfig();
    else
        chainHold.holdWhile ([this] { KorvaneProcessorBase::refreshChannelConfig(); });
}

KorvaneDigital::UILoading::UILoader& TonewickProcessorBase::getUILoader()
{
    std::call_once (uiLoaderOnce, [this] { initializeUILoader(); });
    return *uiLoader;
}

void TonewickProcessorBase::prefetchSkinImages()
{
    if (skinPrefetch != nullptr)
        return;

    // JUCE makes its desktop (the display connection, and a look-up of the system's dark mode that
    // runs a helper process and waits for it) once per process, on the message thread, for the
    // first editor: made when the host's loop is next idle, not when the editor opens.
    juce::MessageManager::callAsync ([] { juce::Desktop::getInstance(); });

    // The tuner's and the kit's images, shown later than the skins.
    auto editorImages = tunerImageDecodes();
    for (auto& decode : kxImageDecodes())
        editorImages.push_back (std::move (decode));

    std::shared_ptr<const KorvaneDigital::UILoading::ImageLoader> loader (createUIImageLoader());
    skinPrefetch = std::make_unique<KorvaneDigital::UILoading::SkinImagePrefetch> (std::move (loader), getSkinLayoutNames(),
                                                                                   std::move (editorImages));
}

void TonewickProcessorBase::waitForSkinPrefetch()
{
    if (skinPrefetch != nullptr)
        skinPrefetch->waitUntilDone();
}

void TonewickProcessorBase::initializeUILoader()
{
    uiLoader.reset(); // it reads through the image loader
    uiImageLoader = createUIImageLoader();

    // Without a source the skin stays empty rather than the editor finding no loader.
    if (uiImageLoader == nullptr)
        uiImageLoader = std::make_unique<KorvaneDigital::UILoading::BinaryAssetImageLoader> (nullptr, 0, nullptr, nullptr);

    uiLoader = std::make_unique<KorvaneDigital::UILoading::UILoader> (skinComponent, *uiImageLoader);
    registerGUIFactories();
    uiLoader->loadUI ("metadata.xml");
}

std::unique_ptr<KorvaneDigital::UILoading::ImageLoader> TonewickProcessorBase::createUIImageLoader()
{
    return std::make_unique<KorvaneDigital::UILoading::BinaryAssetImageLoader> (resourceTable.namedResourceList, resourceTable.namedResourceListSize,
                                                                               resourceTable.getNamedResource,
                                                                               resourceTable.getNamedResourceOriginalFilename);
}

void TonewickProcessorBase::registerGUIFactories()
{
    using KorvaneDigital::UILoading::UILoader;

    if (uiLoader == nullptr) // the skin is not set up yet: getUILoader() registers
        return;

    auto& registry = uiLoader->getFactoryRegistry();

    // "SWITCH" replaces the loader's built-in image switch, which stays on as "TOGGLE".
    registry.registerFactory<TwoPositionSwitchKnobFactory> ("SWITCH", UILoader::rasterImageType);
    registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH", UILoader::rasterImageType, DragToggleSwitchKnobFactory::vertical);
    registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH_H", UILoader::rasterImageType, DragToggleSwitchKnobFactory::horizontal);
    registry.registerFactory<KorvaneDigital::UILoading::SwitchFactory> ("TOGGLE", UILoader::rasterImageType);
    registry.registerFactory<LampFactory> ("LAMP", UILoader::rasterImageType);
}

//==============================================================================
void TonewickProcessorBase::initializeModules()
{
    // Links read by the audio thread: made while nothing plays, never again by a state load.
    for (KorvaneProcessorModuleBase* module : { (KorvaneProcessorModuleBase*) cabProcessor, (KorvaneProcessorModuleBase*) vorlexProcessor })
    {
        if (module != nullptr)
        {
            module->skipGateClosed = &skipGateClosedFlag;
            module->gateFadeSeconds = 0.1;
        }
    }

    if (vorlexProcessor != nullptr && cabProcessor != nullptr)
        vorlexProcessor->linkedBypassParameter = cabProcessor->getSharedBypassParameter();

    parameters.addParameterListener (MAIN_GAIN_ID.getParamID(), this);
    parameters.addParameterListener (DspQualityParamId.getParamID(), this);

    applySettingsToModules();
}

void TonewickProcessorBase::applySettingsToModules()
{
    setModuleBypass (ampProcessor, (bool) guiState.getProperty (ampDspBypassId, false));

    if (cabProcessor != nullptr)
    {
        installCustomImpulseResponse();
        selectCabinetFromMessageThread();
        onCabSelectionChanged (cabIrValue.load());
    }

    setModuleBypass (vorlexProcessor, (bool) guiState.getProperty (vorlexBypassId, false));

    refreshUltraQualityMode();

    if (ampProcessor != nullptr)
        ampProcessor->getConfig().knobValue = normalisedAmpGain();
}

void TonewickProcessorBase::onCabSelectionChanged (int index)
{
    // The value tree is written on the message thread only; from the audio thread the write
    // waits for the channel-configuration timer. (JUCE 7's existsAndIsCurrentThread() takes a
    // mutex; this query does not.)
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        pendingCabIsOff = -1;
        guiState.setProperty (cabIsOffPropertyId, index == 1, nullptr);
    }
    else
    {
        pendingCabIsOff = index == 1 ? 1 : 0;
    }
}

void TonewickProcessorBase::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (ampProcessor == nullptr)
        return;

    if (parameterID == MAIN_GAIN_ID.getParamID())
    {
        if (ampGainParameter != nullptr)
            ampProcessor->getConfig().knobValue = ampGainParameter->convertTo0to1 (newValue);
    }
    else if (parameterID == DspQualityParamId.getParamID())
    {
        ampProcessor->getConfig().usePerformanceModel = newValue < 0.5f && ! isNonRealtime();
    }
}

void TonewickProcessorBase::setNonRealtime (bool isNonRealtime) noexcept
{
    KorvaneProcessorBase::setNonRealtime (isNonRealtime);

    // Passes the flag to every module, the amplifier included; offline, the graph also waits
    // for its render sequence instead of returning silence.
    if (graph != nullptr)
        graph->graph.setNonRealtime (isNonRealtime);

    refreshUltraQualityMode();
}

void TonewickProcessorBase::refreshUltraQualityMode()
{
    if (ampProcessor != nullptr)
        ampProcessor->getConfig().usePerformanceModel = ! getIsUltraQualityOn() && ! isNonRealtime();
}

void TonewickProcessorBase::setDecayTimeOnMeters (float milliseconds)
{
    inputMeter.setDecayTime (milliseconds);
    outputMeter.setDecayTime (milliseconds);
}

//==============================================================================
int TonewickProcessorBase::calculateTonewickLatency()
{
    // The amplifier's round trip to its 96 kHz model rate and back, measured as the phase delay
    // at 500 Hz: 9.5 (44.1 kHz), 10.1 (48), 11.9 (88.2), 21.0 (176.4) and 22.9 (192) samples; the
    // host aligns the plug-in with these figures. At 44.1 and 48 kHz the band limit before the
    // conversion down adds about 1.7 samples to the resampler's own 7.8 and 8.5.
    const auto rate = spec.sampleRate;

    if (rateIs (rate, 44100.0) || rateIs (rate, 48000.0)) return 10;
    if (rateIs (rate, 88200.0))  return 12;
    if (rateIs (rate, 176400.0)) return 21;
    if (rateIs (rate, 192000.0)) return 23;
    return 0;
}

GateModeParameters TonewickProcessorBase::getGateModeParameters (GateMode mode)
{
    if (mode == Params::Soft)
        return { 12.0f, 1000.0f, 5.0f, 16.0f, 12.0f, -22.0f, 20.0f };

    return { 8.0f, 500.0f, 5.0f, 16.0f, 8.0f, -96.0f, 50.0f };
}

void TonewickProcessorBase::setGateMode (int mode)
{
    gate.setModeParameters (getGateModeParameters (mode == 0 ? Params::Soft : Params::Hard));
}

void TonewickProcessorBase::setGateThreshold (float thresholdDb)
{
    gate.setThresholdDb (thresholdDb);
}

void TonewickProcessorBase::setDefaultUltraQualitySetting()
{
    setUltraQualityOn (true);
}

void TonewickProcessorBase::setGateDefaultSettings()
{
    gate.setAttackMs (0.15f);
    gate.thresholdOffsetDb = 7.0f;
    gate.closedGainMayRise = false;
}

void TonewickProcessorBase::setTonewickLatency()
{
    const auto latency = juce::jlimit (0, maximumDryDelaySamples, calculateTonewickLatency());
    setLatencySamples (latency);

    dryLatencyDelay.reset();
    dryLatencyDelay.prepare ({ spec.sampleRate, juce::jmax (1u, spec.maximumBlockSize), juce::jmax (1u, spec.numChannels) });
    dryLatencyDelay.setDelay ((float) latency);
}

//==============================================================================
void TonewickProcessorBase::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // No block plays while the host prepares: the rewiring below needs no hold.
    chainHold.release();
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    setupSpec (sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) getMaxChannels());

    const auto environment = HostEnvironment::current();
    hostIsLogic = environment.host == HostEnvironment::Host::Logic;
    runsStandalone = environment.isStandalone();

    sampleRateUnsupported = ! (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate);

    if (sampleRateUnsupported)
    {
        setLatencySamples (0);
        return;
    }

    // Sized once for the largest block: the block path then never allocates.
    for (auto* buffer : { &processBuffer, &fadeBuffer, &metronomeBuffer })
        buffer->setBufferConfig (preparedBlockSize, 2);

    const auto powerOn = powerParam == nullptr || powerParam->load() >= 0.5f;
    powerFade.prepare (sampleRate, preparedBlockSize, powerFadeSeconds);
    powerFade.reset (powerOn ? 1.0f : 0.0f);
    powerWasOff = ! powerOn;
    firstBlockSincePreparation = true;
    monoInputMix.prepare (sampleRate);

    setTonewickLatency();

    skipGate.prepare (sampleRate, preparedBlockSize, getMaxChannels());
    skipGate.threshold = 1.0e-6f;
    skipGate.setReleaseMs (10.0f);
    skipGate.setHoldMs (200.0f);
    skipGate.useLinkedEnvelope = true;
    skipGate.reset();

    gate.prepare (sampleRate, preparedBlockSize, 2);
    lastGateThresholdDb = gateThresholdParam != nullptr ? gateThresholdParam->load() : -130.0f;
    setGateThreshold (lastGateThresholdDb);
    lastGateMode = gateModeParam != nullptr ? (int) gateModeParam->load() : 0;
    setGateMode (lastGateMode);
    gate.reset();
    gateWasOn = gateEnableParam != nullptr && gateEnableParam->load() >= 0.5f;

    for (auto* meter : { &inputMeter, &postGateMeter, &outputMeter })
        meter->prepare (spec);

    previousInputGainDb = inputGainParam != nullptr ? inputGainParam->load() : 0.0f;
    previousOutputGainDb = outputGainParam != nullptr ? outputGainParam->load() : 0.0f;

    {
        // The modules are only told their settings here: each loads and resets itself in its own
        // prepareToPlay, which the graph runs on its message thread, not this one when hosted
        // through VST3 on Linux. Loading the cabinet's response or resetting the amplifier from
        // here would run concurrently with the graph releasing or preparing the same module; and
        // under the edit's lock no choice made here falls inside a module's preparation.
        const Nimbleworks::ScopedGraphEdit edit;
        applyCabinetChoice (cabIrValue.load());
        onCabSelectionChanged (cabIrValue.load());

        refreshUltraQualityMode();

        if (ampProcessor != nullptr)
            ampProcessor->setOrbdialParam (normalisedAmpGain(), false);

        graph->graph.setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
        rewireGraph();
        graph->graph.prepareToPlay (sampleRate, preparedBlockSize);
    }

    // Offline, the graph's first block waits for its render sequence; there is nothing to gain.
    if (! isNonRealtime())
        primeGraphForFullBlocks();

    chainHold.prepare (sampleRate, preparedBlockSize);

    tuner.prepare (sampleRate);

    if (runsStandalone)
    {
        recorder.setSampleRate (sampleRate);
        metronome.setup (sampleRate, preparedBlockSize);
    }

    // Last: a timer started here runs on the message thread from now on.
    startMessageThreadTimers();
}

void TonewickProcessorBase::primeGraphForFullBlocks()
{
    // JUCE's graph sizes its internal buffer to the first block it renders and again whenever the
    // length or width changes. One silent block of the prepared size and the block path's width,
    // rendered here, means a host that always sends full blocks never makes it allocate (where
    // the graph has its render sequence already; otherwise it renders nothing and allocates later).
    processBuffer.setBufferConfig (preparedBlockSize, channelConfigForAudio.load() == Mono ? 1 : 2);
    processBuffer.buf.clear();
    juce::MidiBuffer midi;
    graph->graph.processBlock (processBuffer.buf, midi);
}

void TonewickProcessorBase::releaseResources()
{
    // A block that still comes is silence until the next preparation: offline, JUCE's graph
    // would wait for the render sequence this release takes away, and nothing but a
    // preparation brings it back.
    preparedBlockSize = 0;
    chainHold.release();
    gate.reset();

    const Nimbleworks::ScopedGraphEdit edit;
    graph->graph.releaseResources();
}
