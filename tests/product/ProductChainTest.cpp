/*
 * Builds the complete product processor and checks that its module graph is wired, configured and
 * heard as the channel layout and the parameters ask. The first helpers read the live graph,
 * following connections from the input node or listing those of one node, so the tests see the
 * real wiring. Where the layout matters, bus layout and mono mode are set before prepareToPlay(),
 * and the graph is inspected after it. The later tests render a plucked note or a tone and compare
 * levels, differences or exact bits between processors. Each test builds its own processors, so no
 * state passes from one to the next.
 */
#include <gtest/gtest.h>

#include "ProductTestSupport.h"
#include "TonewickProcessor.h"
#include "Tonewick_core/amp/AmpProcessor.h"
#include "Tonewick_core/vorlex/Vorlex1Processor.h"
#include "KX_dsp_modules/od_pedal/OdPedalProcessor.h"
#include "dev_trees/DevTreeKeys.h"
#include "dev_trees/DevTreeSchema.h"

#include <cmath>
#include <vector>

using namespace ProductTestSupport;

namespace
{
using Connection = juce::AudioProcessorGraph::Connection;

// A missing node gives "?", so a broken graph fails as a readable name comparison and not as a
// crash.
juce::String nameOf (TonewickProcessor& processor, juce::AudioProcessorGraph::NodeID id)
{
    auto* node = processor.getGraph().graph.getNodeForId (id);
    return node != nullptr ? node->getProcessor()->getName() : juce::String ("?");
}

/** The modules that channel 0 of the input passes through, in order, up to the output. */
juce::StringArray chainFromInput (TonewickProcessor& processor)
{
    juce::StringArray chain { nameOf (processor, processor.inputNode->nodeID) };
    auto current = processor.inputNode->nodeID;
    // The channel that a connection arrives on is taken as the channel the signal leaves on, so a
    // wire that changes sides is followed to its new side.
    int channel = 0;

    // The limit ends the walk if the wiring ever forms a loop. The longest chain expected here has
    // 13 names, 12 steps, so 32 leaves plenty of room.
    for (int guard = 0; guard < 32 && current != processor.outputNode->nodeID; ++guard)
    {
        const auto connections = processor.getGraph().graph.getConnections();
        const auto next = std::find_if (connections.begin(), connections.end(), [&] (const Connection& c) {
            return c.source.nodeID == current && c.source.channelIndex == channel;
        });

        // A dead end returns the part walked so far, and the list in the failure message then
        // shows where the chain stops.
        if (next == connections.end())
            break;

        current = next->destination.nodeID;
        channel = next->destination.channelIndex;
        chain.add (nameOf (processor, current));
    }
    return chain;
}

// Takes connections in both directions, so an empty result means that the node is cut off from the
// graph.
std::vector<Connection> connectionsTouching (TonewickProcessor& processor, const TonewickProcessor::NodePtr& node)
{
    std::vector<Connection> touching;
    for (const auto& c : processor.getGraph().graph.getConnections())
        if (c.source.nodeID == node->nodeID || c.destination.nodeID == node->nodeID)
            touching.push_back (c);
    return touching;
}

std::pair<int, int> channelsOf (const TonewickProcessor::NodePtr& node)
{
    auto* module = node->getProcessor();
    return { module->getTotalNumInputChannels(), module->getTotalNumOutputChannels() };
}

// The part that is the same in every channel configuration. The configurations differ only after
// it, where the panner is put in or left out.
const juce::StringArray effectChainHead { "Audio Input", "Clipper", "OdPedal", "CompressorPre", "VibratoPre",
                                          "SubbandReverbDualMono", "Amp", "VibratoPost", "Cab", "VORLEX1" };

// Works on a copy, so the shared head stays as it is for the next case.
juce::StringArray chainWith (std::initializer_list<const char*> tail)
{
    auto chain = effectChainHead;
    for (auto* name : tail)
        chain.add (name);
    return chain;
}

/** Renders a plucked note and as much silence again, so that reverb tails are heard. */
juce::AudioBuffer<float> renderNoteAndTail (TonewickProcessor& processor, int inputChannels)
{
    // 19200 samples are 0.4 s at 48 kHz; doubling the size adds another 0.4 s of zeros.
    auto note = pluckedNote (48000.0, 19200);
    note.resize (note.size() * 2, 0.0f);
    return render (processor, std::vector<std::vector<float>> ((size_t) inputChannels, note), 256);
}

// Compares sample by sample, so a shift in time or phase counts as well as a change in loudness.
// The second buffer must be at least as long as the first.
double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    double sum = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        sum += juce::square ((double) a.getSample (channel, i) - b.getSample (channel, i));
    return std::sqrt (sum / a.getNumSamples());
}
} // namespace

// Bus layout and mono mode together decide the configuration, and from that follow the order of
// the modules, their widths and the wires of the panner.
TEST (ProductChain, WiringFollowsEveryChannelConfiguration)
{
    struct Case
    {
        const char* name;
        int inputs, outputs;
        bool monoInput;
        KorvaneProcessorBase::ChannelConfig config;
        juce::StringArray chain;
        // Width of the modules ahead of the panner, and width of the room behind it. They differ
        // only when mono becomes stereo: 1 and 2.
        int effectChannels, roomChannels;
    };

    // The last two rows reach the same configuration by different ways, once through mono mode on
    // two inputs and once through a single input with the mode off.
    const Case cases[] = {
        { "mono", 1, 1, true, KorvaneProcessorBase::Mono, chainWith ({ "RoomReverb", "Audio Output" }), 1, 1 },
        { "stereo", 2, 2, false, KorvaneProcessorBase::Stereo, chainWith ({ "RoomReverb", "Audio Output" }), 2, 2 },
        { "mono input mode on a stereo host", 2, 2, true, KorvaneProcessorBase::MonoToStereo,
          chainWith ({ "Panner", "RoomReverb", "Audio Output" }), 1, 2 },
        { "one input, two outputs", 1, 2, false, KorvaneProcessorBase::MonoToStereo,
          chainWith ({ "Panner", "RoomReverb", "Audio Output" }), 1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));
        processor.setMonoOn (c.monoInput);
        // Layout and mode have to be in place before this call, as the configuration is read right
        // after it.
        processor.prepareToPlay (48000.0, 128);
        ASSERT_EQ (processor.getChannelConfig(), c.config);

        EXPECT_EQ (chainFromInput (processor), c.chain);

        for (const auto* node : { &processor.clipperNode, &processor.odPedalNode, &processor.compressorNode, &processor.vibratoPreNode,
                                  &processor.subbandReverbNode, &processor.vibratoPostNode })
        {
            SCOPED_TRACE ((*node)->getProcessor()->getName());
            EXPECT_EQ (channelsOf (*node), std::make_pair (c.effectChannels, c.effectChannels));
        }

        EXPECT_EQ (channelsOf (processor.roomReverbNode), std::make_pair (c.roomChannels, c.roomChannels));
        // Follows the outputs alone: one input with two outputs is not mono here.
        EXPECT_EQ (processor.getDeveloperTrees().outputIsMono.load(), c.outputs == 1);

        const auto pannerConnections = connectionsTouching (processor, processor.pannerNode);

        if (c.config == KorvaneProcessorBase::MonoToStereo)
        {
            // Fed from the drive's first channel only, then both sides into the room.
            const auto& panner = processor.pannerNode->nodeID;
            const auto& room = processor.roomReverbNode->nodeID;
            const auto& vorlex = processor.vorlexNode->nodeID;
            // The size and the search together demand exactly these three wires, in whatever order
            // the graph returns them.
            const std::vector<Connection> expected { { { vorlex, 0 }, { panner, 0 } },
                                                     { { panner, 0 }, { room, 0 } },
                                                     { { panner, 1 }, { room, 1 } } };
            EXPECT_EQ (pannerConnections.size(), expected.size());
            for (const auto& e : expected)
                EXPECT_NE (std::find (pannerConnections.begin(), pannerConnections.end(), e), pannerConnections.end());
            EXPECT_EQ (channelsOf (processor.pannerNode), std::make_pair (1, 2));
        }
        else
        {
            // The panner node exists in these configurations too, but no wire may lead to it or
            // away from it.
            EXPECT_TRUE (pannerConnections.empty());
        }
    }
}

// Changing the layout must move wires only. A module that was built anew would lose its state and
// leave pointers to the old one behind.
TEST (ProductChain, RewiringAfterALayoutChangeKeepsTheModules)
{
    TonewickProcessor processor;
    const auto before = processor.getGraph().graph.getNumNodes();
    auto* pedal = processor.odPedalNode->getProcessor();

    // Mono, stereo, then mono into stereo on one processor, so that the panner has to come into a
    // graph which was wired without it before.
    for (const auto& [inputs, outputs, mono] : { std::tuple { 1, 1, true }, std::tuple { 2, 2, false }, std::tuple { 2, 2, true } })
    {
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (inputs, outputs)));
        processor.setMonoOn (mono);
        processor.prepareToPlay (44100.0, 64);
    }

    EXPECT_EQ (processor.getGraph().graph.getNumNodes(), before);
    // The same address shows that the pedal was not replaced, which an equal node count alone
    // would not.
    EXPECT_EQ (processor.odPedalNode->getProcessor(), pedal);
    EXPECT_EQ (chainFromInput (processor), chainWith ({ "Panner", "RoomReverb", "Audio Output" }));
}

// Read straight after construction, without prepareToPlay(), so the values have to be there before
// a host does anything.
TEST (ProductChain, ConstructionSetsTheEditionsModuleSettings)
{
    TonewickProcessor processor;

    EXPECT_EQ ((double) processor.guiState[Vorlex1Processor::vorlexOutBoostId], 2.8);
    EXPECT_EQ ((double) processor.guiState[Vorlex1Processor::vorlexDriveId], 20.0);
    EXPECT_EQ ((double) processor.guiState[AmpProcessor::ampDspOutId], 2.0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 6.0);

    for (const auto mode : { TonewickProcessor::GateMode::Soft, TonewickProcessor::GateMode::Hard })
    {
        // Both modes are compared with the edition's own table, so retuning the table needs no
        // change here.
        const auto expected = TonewickGemel::DevTrees::gemelGateModeDefaults (mode);
        const auto actual = processor.getGateModeParameters (mode);
        EXPECT_EQ (actual.releaseMinMs, expected.releaseMinMs);
        EXPECT_EQ (actual.maxDepthDb, expected.maxDepthDb);
        EXPECT_EQ (actual.ratio, expected.ratio);
    }
}

// One call informs two readers of opposite sense: for index 1 the editor's "off" property is true
// and the room's "on" flag false; for -1 it is the other way round.
TEST (ProductChain, CabinetChoiceTellsTheEditorAndTheRoom)
{
    TonewickProcessor processor;
    auto& room = processor.getDeveloperTrees().roomReverbState;

    // Index 1 is "no cabinet"; every other value, valid or not, counts as a cabinet.
    for (const auto index : { 1, 0, 2, 3, 4, 7, -1 })
    {
        SCOPED_TRACE (index);
        processor.onCabSelectionChanged (index);
        EXPECT_EQ ((bool) processor.guiState[TonewickProcessorBase::cabIsOffPropertyId], index == 1);
        EXPECT_EQ (room.cabinetOn.load(), index != 1);
    }
}

// No block is processed in this test, so each change has to arrive through the parameter or tree
// listeners as soon as it is made.
TEST (ProductChain, ParameterChangesReachTheStateBlocks)
{
    TonewickProcessor processor;
    auto& trees = processor.getDeveloperTrees();

    setParameter (processor, "Pedal", 1.0f);
    EXPECT_TRUE (trees.odPedalState.on.load());
    setParameter (processor, "Pedal", 0.0f);
    EXPECT_FALSE (trees.odPedalState.on.load());

    setParameter (processor, "Reverb On", 0.0f);
    EXPECT_FALSE (trees.subbandReverbState.enabled.load());

    auto* size = processor.parameters.getParameter ("Reverb Size");
    size->setValueNotifyingHost (0.25f);
    // The size is passed on in its normalised form: 0.25 goes in and 0.25 arrives.
    EXPECT_FLOAT_EQ (trees.sharedReverbSize.load(), 0.25f);

    auto* level = processor.parameters.getParameter ("Reverb Level");
    level->setValueNotifyingHost (0.5f);
    // The level is scaled by the allowed maximum: with a maximum of 0.8, half level would give
    // 0.4. The parameter is asked for its value because it may round what it was given to a step.
    EXPECT_FLOAT_EQ (trees.subbandReverbState.mix.load(), level->getValue() * trees.subbandMaxMix.load());

    // A gate tuning change is applied between blocks, not on the thread that made it.
    processor.gateModeReloadRequested = false;
    const auto softKey = TonewickGemel::DevTrees::makeGateDevIds (TonewickProcessor::GateMode::Soft)[0];
    trees.gateDev.setProperty (softKey, 35.0, nullptr);
    EXPECT_TRUE (processor.gateModeReloadRequested.load());
    // The new value can be read at once, while the request for the reload is still waiting.
    EXPECT_EQ (processor.getGateModeParameters (TonewickProcessor::GateMode::Soft).releaseMinMs, 35.0f);
}

// The room has one set of values for mono and one for stereo output. Only the set that fits the
// present output may reach the state block.
TEST (ProductChain, RoomCurvesFollowTheOutputWidth)
{
    using namespace TonewickGemel;

    for (const auto outputs : { 1, 2 })
    {
        SCOPED_TRACE (outputs);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (1, outputs)));
        processor.prepareToPlay (48000.0, 128);

        auto& trees = processor.getDeveloperTrees();
        // With one output the mono key is the active one; with two outputs the roles swap, so both
        // keys are tested in both roles.
        const auto& activeKey = outputs == 1 ? kRoomReverbWetEndpointDBMonoId : kRoomReverbWetEndpointDBId;
        const auto& otherKey = outputs == 1 ? kRoomReverbWetEndpointDBId : kRoomReverbWetEndpointDBMonoId;

        EXPECT_FLOAT_EQ (trees.roomReverbState.wetEndpointDb.load(), (float) (double) trees.roomReverbDev[activeKey]);

        // Editing the set not in use must leave the live value alone. -3 differs from the -4.5
        // used next, so a mix-up of the keys would show.
        trees.roomReverbDev.setProperty (otherKey, -3.0, nullptr);
        EXPECT_FLOAT_EQ (trees.roomReverbState.wetEndpointDb.load(), (float) (double) trees.roomReverbDev[activeKey]);

        trees.roomReverbDev.setProperty (activeKey, -4.5, nullptr);
        EXPECT_FLOAT_EQ (trees.roomReverbState.wetEndpointDb.load(), -4.5f);
    }
}

// Each parameter is changed alone in a fresh processor, and the render has to differ clearly from
// one with the settings untouched.
TEST (ProductChain, EveryPlayingParameterChangesTheSound)
{
    // Mono in, stereo out: the panner plays too.
    const auto renderWith = [] (const char* id, float value) {
        TonewickProcessor processor;
        EXPECT_TRUE (processor.setBusesLayout (layoutOf (1, 2)));
        if (id != nullptr)
            setParameter (processor, id, value);
        // Vibrato has to be on for these two to be heard. For the reference the id is null, which
        // juce::String turns into an empty text that matches neither.
        if (juce::String (id).startsWith ("Intensity") || juce::String (id).startsWith ("Speed"))
            setParameter (processor, "Vibrato", 1.0f);
        processor.prepareToPlay (48000.0, 256);
        return renderNoteAndTail (processor, 1);
    };

    const auto reference = renderWith (nullptr, 0.0f);
    ASSERT_TRUE (allFinite (reference));
    const auto level = reference.getRMSLevel (0, 0, reference.getNumSamples());
    // The threshold below is a share of this level, so a silent reference would make the
    // comparison meaningless.
    ASSERT_GT (level, 0.005f);

    struct Case
    {
        const char* id;
        float value;
    };
    const Case cases[] = { { "Pedal", 1.0f },    { "Amp-Gain", 9.0f },    { "Vibrato", 1.0f },     { "Intensity", 9.0f },
                           { "Speed", 9.0f },    { "Reverb On", 0.0f },   { "Reverb Level", 9.0f }, { "Reverb Size", 9.5f },
                           { "Room", 1.0f },     { "pan", -100.0f } };

    // The baseline for intensity and speed. Against the plain reference, switching the vibrato on
    // would already count as a difference.
    const auto vibratoOn = renderWith ("Vibrato", 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto changed = renderWith (c.id, c.value);
        ASSERT_TRUE (allFinite (changed));

        // Intensity and speed are heard against the vibrato they shape.
        const auto& baseline = juce::String (c.id) == "Intensity" || juce::String (c.id) == "Speed" ? vibratoOn : reference;
        const auto channel = juce::String (c.id) == "pan" ? 1 : 0;
        // At least 2 percent of the reference level: at a level of 0.05 the difference has to
        // exceed 0.001.
        EXPECT_GT (rmsOfDifference (changed, baseline, channel), 0.02 * level);
    }
}

TEST (ProductChain, PanPlacesTheMonoSignalBetweenTheSpeakers)
{
    // The two ends of "pan" put the signal on opposite sides, each nearly alone.
    std::vector<int> louderSides;

    for (const auto pan : { -100.0f, 100.0f })
    {
        SCOPED_TRACE (pan);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (1, 2)));
        // The room follows the panner and is fed from both sides, so it is set to 0 to leave the
        // quiet side to the panner alone.
        setParameter (processor, "Room", 0.0f);
        setParameter (processor, "pan", pan);
        processor.prepareToPlay (48000.0, 256);

        const auto out = renderNoteAndTail (processor, 1);
        const float levels[] { out.getRMSLevel (0, 0, out.getNumSamples()), out.getRMSLevel (1, 0, out.getNumSamples()) };
        const auto louder = levels[0] > levels[1] ? 0 : 1;
        louderSides.push_back (louder);
        EXPECT_GT (levels[louder], 0.005f);
        // A tenth of the level is 20 dB below the louder side.
        EXPECT_LT (levels[1 - louder], 0.1f * levels[louder]);
    }

    // Which end belongs to which side is left open; the two ends just may not share one.
    EXPECT_NE (louderSides[0], louderSides[1]);
}

TEST (ProductChain, AGainChangedDuringSilenceIsInForceOnTheFirstSound)
{
    // One processor has "Amp-Gain" moved after a second of silence (the amplifier then sits
    // out, its input silent); the other had the new gain all along. The first note must come
    // out of both at the same level from its first 25 ms on; changes while playing stay smoothed.
    constexpr double rate = 48000.0;
    constexpr int window = 1200; // 25 ms
    const auto silence = std::vector<float> ((size_t) rate, 0.0f);
    // A fifth of a second, 9600 samples, which holds the six windows of 1200 measured below.
    std::vector<float> tone ((size_t) (rate / 5));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.2f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate);

    const auto firstNoteWith = [&] (bool moveDuringSilence) {
        TonewickProcessor processor;
        switchReverbsOff (processor);
        // The two runs differ only here, through the first second of silence. Both are set to 1
        // afterwards, which changes nothing for the reference.
        setParameter (processor, "Amp-Gain", moveDuringSilence ? 4.5f : 1.0f);
        processor.prepareToPlay (rate, 256);
        render (processor, { silence, silence }, 256);
        setParameter (processor, "Amp-Gain", 1.0f);
        // Another 0.2 s of silence after the change, so the new gain arrives while there is still
        // no sound. The tone then goes through the same processor, with its state kept.
        render (processor, { std::vector<float> (9600, 0.0f), std::vector<float> (9600, 0.0f) }, 256);
        return render (processor, { tone, tone }, 256);
    };

    const auto moved = firstNoteWith (true), reference = firstNoteWith (false);
    ASSERT_TRUE (allFinite (moved));

    // The windows are checked one by one, because a gain still gliding from 4.5 to 1 would show in
    // the first ones and vanish in an average over the whole note.
    for (int start = 0; start < 6 * window; start += window)
    {
        const auto levelDb = juce::Decibels::gainToDecibels (moved.getRMSLevel (0, start, window) / reference.getRMSLevel (0, start, window));
        // 0.3 dB is a deviation of about 3.5 percent.
        EXPECT_NEAR (levelDb, 0.0f, 0.3f) << "window from " << start;
    }
}

namespace
{
/** How many of the modules that can run two equal channels as one are doing so. */
int modulesInStep (TonewickProcessor& processor)
{
    // Each module is found by its type, so the count does not depend on its place in the graph.
    // The pedal is matched with the template argument 12 only; another instance would not be
    // counted.
    int count = 0;
    for (auto* node : processor.getGraph().graph.getNodes())
    {
        auto* module = node->getProcessor();
        if (auto* amp = dynamic_cast<AmpProcessor*> (module))
            count += amp->areChannelsInStep() ? 1 : 0;
        if (auto* drive = dynamic_cast<Vorlex1Processor*> (module))
            count += drive->areChannelsInStep() ? 1 : 0;
        if (auto* pedal = dynamic_cast<kx::OdPedalProcessor<12>*> (module))
            count += pedal->areChannelsInStep() ? 1 : 0;
    }
    return count;
}
} // namespace

TEST (ProductChain, EqualStereoChannelsSoundTheSameAsRunningEveryChannel)
{
    // Stereo in and out with the same signal on both sides (a mono guitar on a stereo track),
    // then different signals, then the same again: the modules that run two equal channels as
    // one must give the bits of a processor in which every channel always runs.
    const auto makeProcessor = [] (bool sharing) {
        auto processor = std::make_unique<TonewickProcessor>();
        EXPECT_TRUE (processor->setBusesLayout (layoutOf (2, 2)));
        // With two inputs, mono mode would select the mono path, and there would be no pair of
        // channels to compare.
        processor->setMonoOn (false);
        setParameter (*processor, "Pedal", 1.0f);

        for (auto* node : processor->getGraph().graph.getNodes())
        {
            auto* module = node->getProcessor();
            if (auto* amp = dynamic_cast<AmpProcessor*> (module))
            {
                // Both processors get the same seed, since a comparison of bits leaves no room for
                // a different warm-up.
                amp->getModelsManager().setWarmUpSeed (11u);
                // Sharing is the only setting in which the two processors differ, so a differing
                // bit points to it.
                amp->setChannelSharingAllowed (sharing);
            }
            if (auto* drive = dynamic_cast<Vorlex1Processor*> (module))
                drive->setChannelSharingAllowed (sharing);
            if (auto* pedal = dynamic_cast<kx::OdPedalProcessor<12>*> (module))
                pedal->setChannelSharingAllowed (sharing);
        }

        processor->prepareToPlay (48000.0, 256);
        return processor;
    };

    auto shared = makeProcessor (true), reference = makeProcessor (false);
    const auto note = pluckedNote (48000.0, 256 * 40);
    juce::MidiBuffer midi;

    for (int b = 0; b < 40; ++b)
    {
        // Blocks 0-14 and 25-39 the same on both sides; 15-24 differ.
        const auto differ = b >= 15 && b < 25;
        juce::AudioBuffer<float> a (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                a.setSample (ch, i, note[(size_t) (b * 256 + i)] * (differ && ch == 1 ? 0.5f : 1.0f));
        // processBlock() works in place, so the reference needs its own copy of the input, taken
        // before the first call.
        auto other = a;

        shared->processBlock (a, midi);
        reference->processBlock (other, midi);
        // Checked for every block, which includes the blocks where sharing ends and where the
        // sides become equal again.
        ASSERT_TRUE (test_support::bitIdentical (a, other)) << "block " << b;
        // The last block before the sides differ: by now all three modules must have gone over to
        // one channel, or the equal bits would prove nothing about sharing.
        if (b == 14)
        {
            EXPECT_GT (a.getRMSLevel (0, 0, 256), 1.0e-3f) << "the chain plays";
            EXPECT_EQ (modulesInStep (*shared), 3) << "amplifier, drive and pedal run one channel";
        }
        // Sharing has to end within the first block that differs. A module one block late would
        // give the second side the sound of the first.
        if (b == 15)
            EXPECT_EQ (modulesInStep (*shared), 0);
    }
}
