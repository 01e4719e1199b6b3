/*
 * Adds this edition's effects to the family processor and keeps them tied to one set of developer
 * trees. The constructor makes the trees first, then the effect nodes, which hold references to
 * the trees' state blocks, and then wires the graph; the destructor takes the nodes down before
 * the trees. On a rewire the base lays out its own chain and the insert steps here splice the
 * effects into it in a fixed order. Parameter changes, cabinet changes and saved state pass
 * through the processor into the trees, which the modules share.
 */
#include "TonewickProcessor.h"

#include "editor/TonewickEditor.h"

#include "KX_dsp_modules/clipper/ClipperProcessor.h"
#include "KX_dsp_modules/od_pedal/OdPedalProcessor.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"
#include "KX_dsp_modules/subband_reverb/SubbandDualMonoReverbProcessor.h"
#include "amp/GemelConfig.h"
#include "cabinet/GemelCabConfig.h"
#include "edition/GemelRoomReverbConfig.h"
#include "edition/GemelSubbandReverbConfig.h"
#include "effects/CompressorPreProcessor.h"
#include "effects/GemelOdPedalConfig.h"
#include "effects/VibratoPostProcessor.h"
#include "effects/VibratoPreProcessor.h"
#include "gate/EditionSkipGateTiming.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "nimbleworks/graph/ScopedGraphEdit.h"
#include "nimbleworks/packedassets/DefaultSource.h"
#include "parameters/ProductParameters.h"
#include "resources/GemelResources.h"

TonewickProcessor::TonewickProcessor()
    : TonewickProcessorBase (std::make_unique<Nimbleworks::ModuleFactory> (getModuleConstructors (*this)),
                             TonewickGemel::createProductParameterLayout(),
                             TonewickGemel::coreResources())
{
    // Stays null when the layout has no such parameter or it is not a bool.
    pedalParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (PEDAL_ID.getParamID()));

    // The trees ask for the mono state and the output count through these callbacks, so they see
    // the values at the time of the call, not those of construction.
    TonewickGemel::DeveloperTrees::Environment environment { parameters, tuner };
    environment.isMonoInput = [this] { return getIsMono(); };
    environment.numOutputChannels = [this] { return getTotalNumOutputChannels(); };
    // Only raises a flag, so the reload is not done inside the tree's callback.
    environment.onGateModesChanged = [this] { gateModeReloadRequested = true; };
    // Must come before createEffectModules(): the module creators dereference developerTrees to
    // reach their state blocks.
    developerTrees = std::make_unique<TonewickGemel::DeveloperTrees> (std::move (environment));

    // The trees exist by now, so a change reported from here on has somewhere to go. The
    // destructor undoes exactly these registrations.
    for (auto* parameter : watchedParameters())
        parameter->addListener (this);

    // The null third argument keeps these starting values out of any undo history.
    guiState.setProperty (Vorlex1Processor::vorlexOutBoostId, 2.8, nullptr);
    guiState.setProperty (Vorlex1Processor::vorlexDriveId, 20.0, nullptr);
    guiState.setProperty (AmpProcessor::ampDspOutId, 2.0, nullptr);

    // The nodes come first because the insert steps pass over a node that is still null, which
    // would leave its effect out of the chain.
    createEffectModules();
    rewireGraph();
    initializeModules();

    // Inside a plug-in or the standalone application an editor is likely to follow: its images
    // decode meanwhile. (Processors made directly, as in tests and tools, leave it to the editor.)
    if (wrapperType != wrapperType_Undefined)
        prefetchSkinImages();
}

TonewickProcessor::~TonewickProcessor()
{
    // Unregistered before anything is torn down, so that no parameter change reaches the trees
    // while they go.
    for (auto* parameter : watchedParameters())
        parameter->removeListener (this);

    // The effect modules read the state blocks: they go before the trees do.
    {
        const Nimbleworks::ScopedGraphEdit edit;
        // The list holds the addresses of the members, so the loop can clear the members
        // themselves and not copies of them.
        for (auto* node : { &vibratoPreNode, &vibratoPostNode, &compressorNode, &subbandReverbNode, &odPedalNode,
                            &pannerNode, &roomReverbNode, &clipperNode })
        {
            // Removing a node from the graph does not drop the member's own reference. Left to
            // ordinary member destruction, those references would outlive developerTrees, which is
            // reset below.
            if (*node != nullptr)
                graph->graph.removeNode (node->get(), juce::AudioProcessorGraph::UpdateKind::sync);
            *node = nullptr;
        }
    }

    developerTrees = nullptr;
}

// Starts from the family's creators and adds this edition's. Nothing is built here: each entry is
// a function that the factory runs later, so all access to the owner's members sits inside the
// lambdas.
Nimbleworks::ModuleFactory::CreatorMap TonewickProcessor::getModuleConstructors (TonewickProcessorBase& owner)
{
    auto map = getFamilyModuleConstructors (owner);

    // owner is not constructed yet: keep its address only, and see it as the product when a
    // creator runs, once it is complete. Casting it down now would be undefined behaviour.
    auto* base = &owner;
    const auto product = [base] { return static_cast<TonewickProcessor*> (base); };
    // Fetches the trees each time a creator runs. They do not exist while this map is made, and a
    // creator that runs before the constructor has filled developerTrees would dereference null.
    const auto trees = [product]() -> TonewickGemel::DeveloperTrees& { return product()->getDeveloperTrees(); };
    // Looks the parameter up when a module is made, since base->parameters is not constructed yet
    // either. It returns a reference, so the id must name a float parameter of the layout.
    const auto floatParameter = [base] (const juce::ParameterID& id) -> juce::AudioParameterFloat& {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (base->parameters.getParameter (id.getParamID()));
        jassert (parameter != nullptr); // both always exist in this edition's layout
        return *parameter;
    };

    map.emplace (cabModuleKey, [] { return std::make_unique<CabProcessor> (GemelCabConfig()); });
    // Assignment replaces an entry the family may have made under this key, whereas emplace leaves
    // an existing entry as it is.
    map[ampModuleKey] = [base] { return std::make_unique<AmpProcessor> (base->skipGate, std::make_unique<GemelConfig>()); };

    // Both vibrato halves get the same state block, so one set of settings drives the stage before
    // the amplifier and the one after it.
    map.emplace (vibratoPreModuleKey, [trees] { return std::make_unique<TonewickGemel::VibratoPreProcessor> (trees().vibratoState); });
    map.emplace (vibratoPostModuleKey, [trees] { return std::make_unique<TonewickGemel::VibratoPostProcessor> (trees().vibratoState); });
    map.emplace (compressorModuleKey, [trees] { return std::make_unique<TonewickGemel::CompressorPreProcessor> (trees().compressorState); });
    map.emplace (clipperModuleKey, [trees] { return std::make_unique<kx::ClipperProcessor> (trees().clipperState); });
    // This reverb takes a function that makes its config, while the room reverb and the pedal are
    // each given one finished config.
    map.emplace (subbandReverbModuleKey, [trees] {
        return std::make_unique<kx::SubbandDualMonoReverbProcessor> (
            trees().subbandReverbState, [] { return std::make_unique<TonewickGemel::GemelSubbandReverbConfig>(); });
    });
    // The panner follows its parameter directly and has no state block in the trees.
    map.emplace (pannerModuleKey, [floatParameter] { return std::make_unique<kx::PannerProcessor> (floatParameter (kx::PannerProcessor::PAN_ID)); });
    map.emplace (roomReverbModuleKey, [trees, floatParameter] {
        return std::make_unique<kx::RoomReverbProcessor> (floatParameter (ROOM_ID), trees().roomReverbState,
                                                          std::make_unique<TonewickGemel::GemelRoomReverbConfig>());
    });
    // The template argument must match the cast in createEffectModules(): with another number it
    // is a different type, the cast gives null and useHostSampleRate is not set.
    map.emplace (odPedalModuleKey, [base, trees] {
        return std::make_unique<kx::OdPedalProcessor<12>> (base->skipGate, trees().odPedalState,
                                                           std::make_unique<TonewickGemel::GemelOdPedalConfig>());
    });
    return map;
}

// Needs the trees in place. A node left null here is not an error: the wiring steps test for it
// and leave that effect out.
void TonewickProcessor::createEffectModules()
{
    const Nimbleworks::ScopedGraphEdit edit;

    vibratoPreNode = createModule (vibratoPreModuleKey, 0);
    vibratoPostNode = createModule (vibratoPostModuleKey, 0);
    compressorNode = createModule (compressorModuleKey, 0);
    clipperNode = createModule (clipperModuleKey, 0);
    subbandReverbNode = createModule (subbandReverbModuleKey, 0);
    odPedalNode = createModule (odPedalModuleKey, 0);

    // At the host's rate the pedal needs no resampler: it picks the model trained nearest that rate.
    if (odPedalNode != nullptr)
        if (auto* pedal = dynamic_cast<kx::OdPedalProcessor<12>*> (odPedalNode->getProcessor()))
            pedal->useHostSampleRate = true;

    pannerNode = createModule (pannerModuleKey, 0);
    roomReverbNode = createModule (roomReverbModuleKey, 0);
}

// The constructor and the destructor both call this, so that listeners are added to and removed
// from the same parameters.
juce::Array<juce::AudioProcessorParameter*> TonewickProcessor::watchedParameters() const
{
    juce::Array<juce::AudioProcessorParameter*> watched;

    // An id that the layout lacks is skipped, so callers can use every entry without a null test.
    for (const auto* id : { &PEDAL_ID, &REVERB_LEVEL_ID, &REVERB_SIZE_ID, &REVERB_ON_ID })
        if (auto* parameter = parameters.getParameter (id->getParamID()))
            watched.add (parameter);

    return watched;
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> TonewickProcessor::getParameters()
{
    return TonewickGemel::createProductParameters();
}

//==============================================================================
void TonewickProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    TonewickProcessorBase::prepareToPlay (sampleRate, maximumBlockSize);
    // Applied after the base has prepared, so that this edition's timing is what stands after each
    // prepare.
    TonewickGemel::applyEditionSkipGateTiming (skipGate);
}

GateModeParameters TonewickProcessor::getGateModeParameters (GateMode mode)
{
    // The trees are null early in construction and again at the end of destruction; the edition's
    // fixed defaults answer then.
    if (developerTrees == nullptr)
        return TonewickGemel::DeveloperTrees::gemelGateModeDefaults (mode);

    return developerTrees->getGateModeParameters (mode);
}

// Index 1 is the choice without a cabinet: 0 and 3 set cabinetOn to true, 1 sets it to false. The
// flag is swapped atomically and its old value is not needed.
void TonewickProcessor::onCabSelectionChanged (int index)
{
    TonewickProcessorBase::onCabSelectionChanged (index);

    // Without a cabinet the room is left out: a room around a bare amplifier sounds wrong.
    if (developerTrees != nullptr)
        developerTrees->roomReverbState.cabinetOn.exchange (index != 1);
}

// JUCE may call this on whichever thread changed the parameter, the audio thread included, so
// nothing reached from here should block. newValue is normalised from 0 to 1, not in the
// parameter's own units.
void TonewickProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (developerTrees != nullptr)
        developerTrees->handleParameterValueChanged (parameterIndex, newValue);
}

void TonewickProcessor::applySettingsToModules()
{
    TonewickProcessorBase::applySettingsToModules();

    // Listeners hear only of changes, so a value that has not changed since the blocks were made
    // reaches them through this copy.
    if (developerTrees != nullptr)
        developerTrees->syncDspAtomicsFromApvts();
}

// Without trees the block stays as the caller passed it.
void TonewickProcessor::getChildClassStateInformation (juce::MemoryBlock& block)
{
    if (developerTrees != nullptr)
        developerTrees->getChildClassStateInformation (block);
}

void TonewickProcessor::setChildClassStateInformation (const void* data, int size)
{
    if (developerTrees != nullptr)
        developerTrees->setChildClassStateInformation (data, size);
}

//==============================================================================
void TonewickProcessor::updateNodeChannelsAndConnections()
{
    // The base must wire first: the steps below only move connections that already exist.
    TonewickProcessorBase::updateNodeChannelsAndConnections();

    if (inputNode == nullptr || outputNode == nullptr || ampNode == nullptr || cabNode == nullptr || vorlexNode == nullptr)
        return;

    if (developerTrees != nullptr)
        developerTrees->refreshChannelLayout();

    // One channel for a mono input, otherwise the full input count, such as 2 for stereo. The
    // inserted effects get this many channels in and out.
    const auto channels = getIsMono() ? 1 : getTotalNumInputChannels();

    // Each of these goes directly behind the input: the one inserted last plays first.
    insertVibratoNodesIntoGraph (channels);
    // Traced from the input, the vibrato step leaves vibrato pre at the front. This step gives
    // compressor, vibrato pre; the pedal step gives pedal, compressor, vibrato pre; the clipper
    // step puts the clipper ahead of them all.
    insertCompressorNodeIntoGraph (channels);
    insertOdPedalNodeIntoGraph (channels);
    // Hangs behind vibrato pre and not behind the input, so it needs the vibrato step done but
    // does not disturb the order at the front.
    insertSubbandReverbNodeIntoGraph (channels);
    insertClipperNodeAsFirst (channels);
    wirePannerIfMonoToStereo();
    // Must follow the panner step, because it takes over whatever feeds the output. The other way
    // round, the panner step would cut the Vorlex node's link to the reverb and connect itself
    // straight to the output, bypassing the room.
    wireRoomReverbBeforeOutput();
}

void TonewickProcessor::insertNodeAfter (const NodePtr& node, const NodePtr& other, int channels)
{
    // Buses come before connections, since the graph refuses a connection to a channel the node
    // does not have.
    setNodeBuses (node, channels, channels);
    placeNodeAfterOther (node, other);
}

void TonewickProcessor::insertVibratoNodesIntoGraph (int channels)
{
    // The two halves are wired together or not at all.
    if (vibratoPreNode == nullptr || vibratoPostNode == nullptr)
        return;

    insertNodeAfter (vibratoPreNode, inputNode, channels);
    // Directly behind the amplifier, and so ahead of the cabinet.
    insertNodeAfter (vibratoPostNode, ampNode, channels);
}

void TonewickProcessor::insertCompressorNodeIntoGraph (int channels)
{
    if (compressorNode != nullptr)
        insertNodeAfter (compressorNode, inputNode, channels);
}

void TonewickProcessor::insertOdPedalNodeIntoGraph (int channels)
{
    if (odPedalNode != nullptr)
        insertNodeAfter (odPedalNode, inputNode, channels);
}

void TonewickProcessor::insertSubbandReverbNodeIntoGraph (int channels)
{
    if (subbandReverbNode != nullptr && vibratoPreNode != nullptr)
        insertNodeAfter (subbandReverbNode, vibratoPreNode, channels);
}

void TonewickProcessor::insertClipperNodeAsFirst (int channels)
{
    if (clipperNode != nullptr)
        insertNodeAfter (clipperNode, inputNode, channels);
}

void TonewickProcessor::wirePannerIfMonoToStereo()
{
    if (pannerNode == nullptr || vorlexNode == nullptr || outputNode == nullptr || getChannelConfig() != MonoToStereo)
        return;

    // The direct path has to go first, or the output would sum the unpanned signal with the panned
    // one.
    removeOutputConnections (vorlexNode);
    // One channel in and two out, set now because the third connection below uses the panner's
    // output channel 1.
    setNodeBuses (pannerNode, 1, 2);

    for (const auto& connection : { juce::AudioProcessorGraph::Connection { { vorlexNode->nodeID, 0 }, { pannerNode->nodeID, 0 } },
                                    juce::AudioProcessorGraph::Connection { { pannerNode->nodeID, 0 }, { outputNode->nodeID, 0 } },
                                    juce::AudioProcessorGraph::Connection { { pannerNode->nodeID, 1 }, { outputNode->nodeID, 1 } } })
        addConnection (connection);
}

void TonewickProcessor::wireRoomReverbBeforeOutput()
{
    if (roomReverbNode == nullptr || outputNode == nullptr)
        return;

    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    setNodeBuses (roomReverbNode, channels, channels);

    // getConnections() returns a copy, so the graph can be changed inside the loop.
    for (const auto& connection : graph->graph.getConnections())
    {
        // Leaves alone what does not end at the output, and also the reverb's own links to it;
        // without the second test the reverb could be fed back into itself.
        if (connection.destination.nodeID != outputNode->nodeID || connection.source.nodeID == roomReverbNode->nodeID)
            continue;

        const auto channel = connection.destination.channelIndex;
        // For example, panner 1 to output 1 becomes panner 1 to reverb 1 and reverb 1 to output 1.
        removeConnection (connection);
        addConnection ({ connection.source, { roomReverbNode->nodeID, channel } });
        addConnection ({ { roomReverbNode->nodeID, channel }, { outputNode->nodeID, channel } });
    }
}

//==============================================================================
std::unique_ptr<KorvaneDigital::UILoading::ImageLoader> TonewickProcessor::createUIImageLoader()
{
    return std::make_unique<KorvaneDigital::UILoading::PackedAssetImageLoader> (nw::packedassets::createDefaultSource());
}

juce::String TonewickProcessor::describeDamagedFiles()
{
    return nw::packedassets::describeDefaultArchiveDamage();
}

void TonewickProcessor::registerGUIFactories()
{
    TonewickProcessorBase::registerGUIFactories();

    // The spelling is the key that the skin's elements use, so correcting it here alone would
    // leave them without a factory.
    if (uiLoader != nullptr)
        uiLoader->getFactoryRegistry().registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", KorvaneDigital::UILoading::UILoader::rasterImageType);
}

juce::AudioProcessorEditor* TonewickProcessor::createEditor()
{
    // The caller takes ownership of the editor.
    return new TonewickEditor (*this);
}
