/*
 * Exercises the family base processor: how it wires its module graph for each channel
 * configuration, picks defaults from the host, reports latency and passes GUI state on to its
 * modules. The bus layout and the mono input mode together decide the configuration, which in turn
 * decides node widths and connections. Several tests first take every connection out, so that
 * connections found afterwards prove a rewire and an empty graph proves there was none. The timer
 * callback is called by hand, which fixes the order of a change and the tick that notices it.
 */
#include <gtest/gtest.h>

#include "FamilyTestProcessor.h"
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"

#include <cmath>
#include <set>

using FamilyTest::layoutOf;
using Host = KorvaneDigital::HostEnvironment::Host;
using Wrapper = juce::AudioProcessor::WrapperType;

namespace
{
using Connection = juce::AudioProcessorGraph::Connection;

/** The graph's connections as (source key, channel, destination key, channel). */
std::set<std::tuple<int, int, int, int>> connectionsByKey (FamilyTest::Processor& processor)
{
    auto& graph = processor.getGraph().graph;
    const auto keyOf = [&] (juce::AudioProcessorGraph::NodeID id) {
        // Node IDs are assigned at run time, so both ends are named by the module key stored in
        // the node's properties. That lets the expected tables be written as constants.
        return (int) graph.getNodeForId (id)->properties[Nimbleworks::ProcessorGraph::factoryId];
    };

    std::set<std::tuple<int, int, int, int>> result;
    for (const auto& c : graph.getConnections())
        result.insert ({ keyOf (c.source.nodeID), c.source.channelIndex, keyOf (c.destination.nodeID), c.destination.channelIndex });
    return result;
}

std::pair<int, int> channelsOf (const TonewickProcessorBase::NodePtr& node)
{
    return { node->getProcessor()->getTotalNumInputChannels(), node->getProcessor()->getTotalNumOutputChannels() };
}

void removeAllConnections (FamilyTest::Processor& processor)
{
    // getConnections() returns a copy, so removing from the graph does not disturb the loop.
    for (const auto& c : processor.getGraph().graph.getConnections())
        processor.getGraph().removeConnection (c);
}
} // namespace

TEST (FamilyProcessorBase, WiringTablePerChannelConfiguration)
{
    // These values must equal the keys stored on the nodes, since connectionsByKey() reports
    // those. Key 4 is left out because no node of the default chain has it.
    enum Key { in = 0, out = 1, amp = 2, vorlex = 3, cab = 5 };

    struct Case
    {
        const char* name;
        int inputs, outputs;
        bool mono;
        // 0 is one channel throughout, 1 is two channels throughout, and 2 is one channel through
        // the modules that is split at the output.
        int expectedConfig;
        int graphInputs;
        // Each pair is input and output channel count; chainNodes applies to the amplifier and the
        // cabinet alike.
        std::pair<int, int> chainNodes, vorlexNode;
        int outputNodeInputs;
        std::set<std::tuple<int, int, int, int>> connections;
    };

    // Configuration 2 differs from mono in its last hop: vorlex channel 0 feeds both outputs,
    // which gives 3 + 2 = 5 connections, against 4 for mono and 4 x 2 = 8 for stereo. The last two
    // rows reach the same wiring from different layouts, because the mono input mode leaves the
    // second input unused.
    const Case cases[] = {
        { "mono", 1, 1, true, 0, 1, { 1, 1 }, { 1, 1 }, 1,
          { { in, 0, amp, 0 }, { amp, 0, cab, 0 }, { cab, 0, vorlex, 0 }, { vorlex, 0, out, 0 } } },
        { "stereo", 2, 2, false, 1, 2, { 2, 2 }, { 2, 2 }, 2,
          { { in, 0, amp, 0 }, { in, 1, amp, 1 }, { amp, 0, cab, 0 }, { amp, 1, cab, 1 },
            { cab, 0, vorlex, 0 }, { cab, 1, vorlex, 1 }, { vorlex, 0, out, 0 }, { vorlex, 1, out, 1 } } },
        { "one input to two outputs", 1, 2, false, 2, 1, { 1, 1 }, { 1, 1 }, 2,
          { { in, 0, amp, 0 }, { amp, 0, cab, 0 }, { cab, 0, vorlex, 0 }, { vorlex, 0, out, 0 }, { vorlex, 0, out, 1 } } },
        { "two inputs with the mono input mode", 2, 2, true, 2, 1, { 1, 1 }, { 1, 1 }, 2,
          { { in, 0, amp, 0 }, { amp, 0, cab, 0 }, { cab, 0, vorlex, 0 }, { vorlex, 0, out, 0 }, { vorlex, 0, out, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FamilyTest::Processor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));
        processor.setMonoOn (c.mono);

        // No timer tick comes first, so the configuration and the wiring must already be right
        // when the two setters return.
        EXPECT_EQ ((int) processor.getChannelConfig(), c.expectedConfig);
        EXPECT_EQ (connectionsByKey (processor), c.connections);

        auto& graph = processor.getGraph().graph;
        EXPECT_EQ (graph.getTotalNumInputChannels(), c.graphInputs);
        EXPECT_EQ (graph.getTotalNumOutputChannels(), c.outputs);
        EXPECT_EQ (channelsOf (processor.ampNode), c.chainNodes);
        EXPECT_EQ (channelsOf (processor.cabNode), c.chainNodes);
        EXPECT_EQ (channelsOf (processor.vorlexNode), c.vorlexNode);
        // The graph's output node only receives audio, hence the 0 outputs.
        EXPECT_EQ (channelsOf (processor.outputNode), std::make_pair (c.outputNodeInputs, 0));
    }
}

TEST (FamilyProcessorBase, NodesAreFoundByKeyAndInstanceAndLaidOutDownTheChain)
{
    FamilyTest::Processor processor;

    // A lookup needs both key and instance number to match. An absent instance, an absent key and
    // a key with no constructor each give a null node, so callers have to check the result.
    EXPECT_EQ (processor.getNode (5, 0), processor.cabNode);
    EXPECT_EQ (processor.getNode (5, 1), nullptr);
    EXPECT_EQ (processor.getNode (4, 0), nullptr);
    EXPECT_EQ (processor.createModule (99, 0), nullptr);

    const auto yOf = [&] (const TonewickProcessorBase::NodePtr& node) {
        return (double) node->properties[Nimbleworks::ProcessorGraph::yPosId];
    };

    const TonewickProcessorBase::NodePtr chain[] = { processor.inputNode, processor.ampNode, processor.cabNode,
                                                     processor.vorlexNode, processor.outputNode };
    // Positions start at 0.1 and step by 0.18, so the third is 0.1 + 2 x 0.18 = 0.46. The
    // comparison allows for rounding in those sums.
    const double expectedY[] = { 0.1, 0.28, 0.46, 0.64, 0.82 };

    for (size_t i = 0; i < std::size (chain); ++i)
    {
        EXPECT_DOUBLE_EQ ((double) chain[i]->properties[Nimbleworks::ProcessorGraph::xPosId], 0.5);
        EXPECT_NEAR (yOf (chain[i]), expectedY[i], 1.0e-12);
    }
}

TEST (FamilyProcessorBase, InsertedNodeTakesOverTheOutgoingConnections)
{
    FamilyTest::Processor processor;
    processor.setMonoOn (false);

    // A second Vorlex stands in for a product module placed after the cabinet.
    auto extra = processor.createModule (TonewickProcessorBase::vorlexModuleKey, 1);
    ASSERT_NE (extra, nullptr);
    // The node needs two channels each way before it is placed, because the graph refuses a
    // connection to a channel that a node does not have.
    processor.setNodeBuses (extra, 2, 2);
    processor.placeNodeAfterOther (extra, processor.cabNode);

    auto& graph = processor.getGraph().graph;
    const auto cab = processor.cabNode->nodeID, vorlex = processor.vorlexNode->nodeID, inserted = extra->nodeID;

    for (int ch = 0; ch < 2; ++ch)
    {
        // Each direct connection becomes two, through the inserted node. The direct one must go:
        // the graph sums everything that reaches an input, so the vorlex would otherwise get the
        // cabinet's signal twice.
        EXPECT_TRUE (graph.isConnected ({ { cab, ch }, { inserted, ch } }));
        EXPECT_TRUE (graph.isConnected ({ { inserted, ch }, { vorlex, ch } }));
        EXPECT_FALSE (graph.isConnected ({ { cab, ch }, { vorlex, ch } }));
    }

    processor.removeOutputConnections (extra);
    // This overload looks for a connection between the two nodes on any channel, so one check
    // covers both.
    EXPECT_FALSE (graph.isConnected (inserted, vorlex));
}

TEST (FamilyProcessorBase, TimerLogsEachNewConfigurationAndRewiresOnlyAChainWiredForAnother)
{
    // Must be in place before the processor is constructed, because the default input mode is
    // chosen then. Logic gives stereo, which the first log message below depends on.
    const KorvaneDigital::ScopedHostEnvironment host ({ Host::Logic, Wrapper::wrapperType_VST3 });
    FamilyTest::Processor processor;
    ASSERT_EQ (processor.getChannelConfig(), KorvaneProcessorBase::Stereo);

    // Wired for its configuration already: the first tick logs it and leaves the graph alone (a
    // wiring taken apart here shows any rewire). Rendering the same wiring again while the host
    // plays would only hand the audio thread a new render sequence.
    FamilyTest::LogCapture log;
    removeAllConnections (processor);
    processor.tickChannelConfigTimer();
    EXPECT_TRUE (log.messages.contains ("Channel config changed to Stereo"));
    EXPECT_TRUE (processor.getGraph().graph.getConnections().empty());

    // The input mode changed without the processor being told: the next tick rewires, once.
    processor.guiState.setProperty (KorvaneProcessorBase::monoInputModeId, true, nullptr);
    log.messages.clear();
    processor.tickChannelConfigTimer();
    EXPECT_TRUE (log.messages.contains ("Channel config changed to Mono to Stereo"));
    // Three single hops up to the vorlex, then two connections to the output pair: 3 + 2 = 5.
    EXPECT_EQ (processor.getGraph().graph.getConnections().size(), 5u);

    // The configuration is the same as at the last tick, so this tick must neither log nor rebuild
    // the wiring just removed.
    removeAllConnections (processor);
    log.messages.clear();
    processor.tickChannelConfigTimer();
    EXPECT_TRUE (log.messages.isEmpty());
    EXPECT_TRUE (processor.getGraph().graph.getConnections().empty());
}

TEST (FamilyProcessorBase, HostSwitchingToStereoRewiresTwoChannelsPerHop)
{
    FamilyTest::Processor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (1, 1)));
    processor.tickChannelConfigTimer();
    EXPECT_EQ (processor.getGraph().graph.getConnections().size(), 4u);

    // The mode changes while the layout is still one channel wide. Only the two-channel layout set
    // next makes the configuration stereo, with 4 hops x 2 channels = 8 connections.
    processor.setMonoOn (false);
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (2, 2)));
    processor.tickChannelConfigTimer();
    EXPECT_EQ (processor.getGraph().graph.getConnections().size(), 8u);
    EXPECT_EQ (channelsOf (processor.ampNode), std::make_pair (2, 2));
}

TEST (FamilyProcessorBase, RewiringNeverPlaysAHalfBuiltGraph)
{
    // While the wiring is taken apart and rebuilt, a block rendered in between must still play
    // the complete previous wiring, not a graph with connections missing.
    struct MidRewireRenderer : Nimbleworks::ProcessorGraph::Listener
    {
        explicit MidRewireRenderer (juce::AudioProcessorGraph& g) : graph (g) {}

        // Called for each connection the rewire takes out, which is when the graph's connection
        // list is incomplete. Rendering here stands in for an audio callback that arrives at that
        // moment.
        void connectionRemoved (const juce::AudioProcessorGraph::Connection&) override
        {
            juce::AudioBuffer<float> block (2, 64);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 64);

            juce::MidiBuffer midi;
            graph.processBlock (block, midi);
            // Only the second half of the block is measured, samples 32 to 63. The minimum over
            // all renders and both channels is kept, so a single silent channel in a single block
            // brings it down to 0.
            quietestChannel = juce::jmin (quietestChannel, block.getMagnitude (0, 32, 32), block.getMagnitude (1, 32, 32));
            ++renders;
        }

        void graphIsAboutToBeCleared() override {}

        juce::AudioProcessorGraph& graph;
        // Starts above the 0.5 input so that the first render replaces it. With no render it would
        // stay at 1 and pass the level check, which is why the render count is checked as well.
        float quietestChannel = 1.0f;
        int renders = 0;
    };

    FamilyTest::Processor processor;
    processor.setMonoOn (false);
    // Has to come before prepareToPlay(), or the switches would cross-fade and the level would not
    // be steady.
    processor.switchModulesOff(); // a steady input then comes out unchanged through the whole chain
    processor.prepareToPlay (48000.0, 64);

    MidRewireRenderer renderer (processor.getGraph().graph);
    processor.getGraph().addListener (&renderer);
    processor.rewireGraph();
    // The renderer is destroyed before the processor, so it must be unregistered here or the graph
    // would keep a pointer to a dead listener.
    processor.getGraph().removeListener (&renderer);

    // The stereo wiring has 8 connections and each removal renders once.
    EXPECT_EQ (renderer.renders, 8);
    EXPECT_GT (renderer.quietestChannel, 0.4f);
}

TEST (FamilyProcessorBase, HostDefaultsThroughTheHostType)
{
    struct Case
    {
        const char* name;
        KorvaneDigital::HostEnvironment environment;
        bool mono;
        int width;
    };

    // The AAX and standalone rows both use Host::Other, so there the wrapper type alone makes the
    // difference: AAX starts in stereo, and standalone gets its own width.
    const Case cases[] = {
        { "Logic", { Host::Logic, Wrapper::wrapperType_AudioUnit }, false, 903 },
        { "Pro Tools", { Host::ProTools, Wrapper::wrapperType_VST3 }, false, 903 },
        { "Cubase", { Host::Cubase, Wrapper::wrapperType_VST3 }, false, 903 },
        { "Studio One", { Host::StudioOne, Wrapper::wrapperType_VST3 }, false, 903 },
        { "AAX in another host", { Host::Other, Wrapper::wrapperType_AAX }, false, 903 },
        { "Ableton Live", { Host::AbletonLive, Wrapper::wrapperType_VST3 }, true, 903 },
        { "any other host", { Host::Other, Wrapper::wrapperType_VST3 }, true, 903 },
        { "standalone", { Host::Other, Wrapper::wrapperType_Standalone }, true, 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the processor, whose constructor reads the host to choose these
        // defaults.
        const KorvaneDigital::ScopedHostEnvironment host (c.environment);
        FamilyTest::Processor processor;

        EXPECT_EQ (processor.getIsMono(), c.mono);
        EXPECT_TRUE (processor.getIsUltraQualityOn());
        EXPECT_EQ (processor.uiWidth, c.width);
        EXPECT_FLOAT_EQ (processor.gate.attackMs, 0.15f);
        EXPECT_FLOAT_EQ (processor.gate.thresholdOffsetDb, 7.0f);
        EXPECT_FALSE (processor.gate.closedGainMayRise);
    }
}

TEST (FamilyProcessorBase, LatencyTableBySampleRate)
{
    // A rate has to match a known one closely: 44100.00005 still counts as 44100, while 44100.001
    // does not and reports 0. Unlisted rates such as 96000 also report 0.
    const std::pair<double, int> table[] = {
        { 22050.0, 0 }, { 32000.0, 0 }, { 44100.0, 10 }, { 44100.00005, 10 }, { 44100.001, 0 }, { 48000.0, 10 },
        { 50000.0, 0 }, { 88200.0, 12 }, { 96000.0, 0 }, { 176400.0, 21 }, { 192000.0, 23 },
    };

    // One processor is prepared again for each rate, so a 0 that follows a 10 also shows that the
    // previous latency is cleared.
    FamilyTest::Processor processor;

    for (const auto& [rate, latency] : table)
    {
        SCOPED_TRACE (rate);
        processor.prepareToPlay (rate, 128);
        EXPECT_EQ (processor.getLatencySamples(), latency);
    }
}

TEST (FamilyProcessorBase, GuiStateUpdateFunctionsReachTheModules)
{
    FamilyTest::Processor processor;
    auto& amp = processor.amp();
    auto& cab = processor.cab();
    auto& vorlex = *processor.vorlexProcessor;
    auto& state = processor.guiState;

    // A partner property that was never set counts as 0.
    state.setProperty ("ampClipperIn", 3.0, nullptr);
    EXPECT_FLOAT_EQ (amp.getConfig().clipperInDb, 3.0f);
    EXPECT_FLOAT_EQ (amp.getConfig().clipperOutDb, 0.0f);
    // Writing either clipper property sends both values, so the 3 set earlier must survive this
    // write.
    state.setProperty ("ampClipperOut", -2.0, nullptr);
    EXPECT_FLOAT_EQ (amp.getConfig().clipperInDb, 3.0f);
    EXPECT_FLOAT_EQ (amp.getConfig().clipperOutDb, -2.0f);

    state.setProperty ("ampDspOut", 2.0, nullptr);
    EXPECT_FLOAT_EQ (amp.getConfig().ampDspOutDb, 2.0f);

    state.setProperty ("convolutionOut", -3.5, nullptr);
    EXPECT_DOUBLE_EQ ((double) cab.getModuleTree()["convolutionOut"], -3.5);

    state.setProperty ("vorlexOutBoost", 2.8, nullptr);
    EXPECT_DOUBLE_EQ ((double) vorlex.getModuleTree()["vorlexDrive"], 0.0);
    state.setProperty ("vorlexDrive", 20.0, nullptr);
    EXPECT_DOUBLE_EQ ((double) vorlex.getModuleTree()["vorlexDrive"], 20.0);
    EXPECT_NEAR ((double) vorlex.getModuleTree()["vorlexOutBoost"], 2.8, 1.0e-6);
    state.setProperty ("vorlexAmount", 0.25, nullptr);
    EXPECT_DOUBLE_EQ ((double) vorlex.getModuleTree()["vorlexAmount"], 0.25);

    state.setProperty ("ampDspBypass", true, nullptr);
    state.setProperty ("vorlexBypass", true, nullptr);
    EXPECT_EQ (amp.getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (vorlex.getBypassParameter()->getValue(), 1.0f);

    state.setProperty ("meterDecayTime", 0.0, nullptr);
    // Zero is a special case. The formula exp (-16 / time) used below would tend to 0 as the time
    // shrinks, but the coefficient expected here is 1.
    EXPECT_DOUBLE_EQ (processor.inputMeter.decayCoefficient, 1.0);
    EXPECT_DOUBLE_EQ (processor.outputMeter.decayCoefficient, 1.0);
    state.setProperty ("meterDecayTime", 200.0, nullptr);
    EXPECT_NEAR (processor.inputMeter.decayCoefficient, std::exp (-16.0 / 200.0), 1.0e-9);
    // The post-gate meter decays faster: with the property at 200 it uses a time of 50, giving exp
    // (-0.32) = 0.726 against exp (-0.08) = 0.923 for the input meter.
    EXPECT_NEAR (processor.postGateMeter.decayCoefficient, std::exp (-16.0 / 50.0), 1.0e-9);

    // A property without an update function changes no module.
    const auto ampTree = amp.getModuleTree().createCopy();
    state.setProperty ("crossOver1", 0.9, nullptr);
    EXPECT_TRUE (amp.getModuleTree().isEquivalentTo (ampTree));

    // "channelConfig" rewires, whatever its value.
    removeAllConnections (processor);
    // The graph was emptied just before, so any connection found after this write comes from the
    // rewire it sets off.
    state.setProperty (juce::Identifier (KorvaneProcessorBase::channelConfigPropertyId), 7, nullptr);
    EXPECT_FALSE (processor.getGraph().graph.getConnections().empty());
}

TEST (FamilyProcessorBase, InitialGuiStateAndModuleLinks)
{
    FamilyTest::Processor processor;
    const auto& state = processor.guiState;

    for (const auto* id : { "inputPeakL", "inputPeakR", "outputPeakL", "outputPeakR", "postGatePeakL", "postGatePeakR" })
        EXPECT_DOUBLE_EQ ((double) state[id], 0.0) << id;

    EXPECT_DOUBLE_EQ ((double) state["meterDecayTime"], 200.0);
    EXPECT_DOUBLE_EQ ((double) state["crossOver1"], 0.3);
    EXPECT_DOUBLE_EQ ((double) state["crossOver2"], 0.6);
    EXPECT_FALSE ((bool) state["cabIsOff"]);
    EXPECT_EQ ((int) state["channelConfig"], (int) processor.getChannelConfig());

    // The cabinet and the vorlex point at the processor's own flag, so both see a change at once
    // and neither may outlive the processor. The amplifier is not linked to it.
    EXPECT_EQ (processor.cabProcessor->skipGateClosed, &processor.skipGateClosedFlag);
    EXPECT_EQ (processor.vorlexProcessor->skipGateClosed, &processor.skipGateClosedFlag);
    EXPECT_EQ (processor.amp().skipGateClosed, nullptr);
    EXPECT_DOUBLE_EQ (processor.vorlexProcessor->gateFadeSeconds, 0.1);
    // The vorlex holds the cabinet's bypass parameter weakly, so it has to be locked before use
    // and the link does not keep the parameter alive.
    EXPECT_EQ (processor.vorlexProcessor->linkedBypassParameter.lock(), processor.cabProcessor->getSharedBypassParameter());
}

TEST (FamilyProcessorBase, QualityAndOfflineRenderingChooseTheAmplifierModel)
{
    FamilyTest::Processor processor;
    // A reference, so every check below sees the live setting. The performance model is used only
    // when ultra quality is off and rendering is in real time; offline rendering overrides the
    // quality switch without changing it, which is why returning to real time brings the
    // performance model back.
    auto& config = processor.amp().getConfig();
    EXPECT_FALSE (config.usePerformanceModel);

    processor.setUltraQualityOn (false);
    EXPECT_TRUE (config.usePerformanceModel);

    processor.setNonRealtime (true);
    EXPECT_FALSE (config.usePerformanceModel);

    processor.setNonRealtime (false);
    EXPECT_TRUE (config.usePerformanceModel);

    processor.setUltraQualityOn (true);
    EXPECT_FALSE (config.usePerformanceModel);
}

TEST (FamilyProcessorBase, CabinetChoiceSetsCabIsOff)
{
    FamilyTest::Processor processor;

    // Index 1 turns cabIsOff on and index 0 turns it off.
    processor.onCabSelectionChanged (1);
    EXPECT_TRUE ((bool) processor.guiState["cabIsOff"]);

    // Off the message thread the write waits for the message thread's next timer tick.
    juce::WaitableEvent done;
    // ValueTree is not thread-safe and calls its listeners on the writing thread, so this call may
    // only leave a request behind. The flag therefore still holds the earlier true after the
    // thread has finished, and the tick below applies the change.
    juce::Thread::launch ([&] { processor.onCabSelectionChanged (0); done.signal(); });
    ASSERT_TRUE (done.wait (10000));
    EXPECT_TRUE ((bool) processor.guiState["cabIsOff"]);
    processor.tickChannelConfigTimer();
    EXPECT_FALSE ((bool) processor.guiState["cabIsOff"]);
}

TEST (FamilyProcessorBase, FamilyAmplifierHasNoModelAndPassesItsInput)
{
    FamilyTest::Processor processor;
    auto creators = TonewickProcessorBase::getFamilyModuleConstructors (processor);

    // The cabinets are the product's; the equaliser is registered for it.
    EXPECT_EQ (creators.count (TonewickProcessorBase::cabModuleKey), 0u);
    // The module created here is destroyed at the end of the statement; only its type is tested.
    EXPECT_NE (dynamic_cast<kx::SimpleEQProcessor*> (creators.at (TonewickProcessorBase::equaliserModuleKey)().get()), nullptr);

    auto module = creators.at (TonewickProcessorBase::ampModuleKey)();
    auto* amp = dynamic_cast<AmpProcessor*> (module.get());
    ASSERT_NE (amp, nullptr);
    EXPECT_TRUE (amp->getConfig().registrations.empty());

    // Preparing with no registered model must count as a successful load, not as an error.
    amp->prepareToPlay (48000.0, 64);
    EXPECT_TRUE (amp->getModelLoadResult().wasOk());

    juce::AudioBuffer<float> block (2, 64);
    // The channel number shifts the phase, so the two channels differ and a swap or a mix of them
    // would show.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            block.setSample (c, i, 0.3f * std::sin (0.2f * (float) i + (float) c));
    // This constructor copies the samples, so the in-place processing below leaves the reference
    // untouched.
    juce::AudioBuffer<float> original (block);

    juce::MidiBuffer midi;
    amp->processBlock (block, midi);
    // Compared for exact equality: without a model the samples must not be altered even by
    // rounding. ASSERT stops at the first difference instead of reporting up to 128 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (block.getSample (c, i), original.getSample (c, i)) << c << ", " << i;
}
