/*
 * Tests the module graph: creating, placing, connecting and removing nodes, and saving to and
 * restoring from XML, damaged XML included. The fixture holds a factory, a graph built on it and a
 * listener that writes down the graph's callbacks as text, so a test can check both the resulting
 * graph and the exact order of the announcements. Restore tests read either handwritten XML or the
 * XML saved from another graph. Many tests empty the recorded calls after their setup, so that
 * just the step under test remains.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GraphTestModule.h"
#include "nimbleworks/graph/ProcessorGraph.h"

using Nimbleworks::ModuleFactory;
using Nimbleworks::ModuleWindow;
using Nimbleworks::ProcessorGraph;
using NodeID = ProcessorGraph::NodeID;
using Connection = ProcessorGraph::Connection;

namespace
{
/** Records every listener call as a line of text, in order. */
struct RecordingListener : ProcessorGraph::Listener
{
    std::vector<std::string> calls;

    // Writes source node, source channel, destination node and destination channel: "3:0>99:0"
    // runs from channel 0 of node 3 to channel 0 of node 99.
    static std::string describe (const Connection& c)
    {
        return std::to_string (c.source.nodeID.uid) + ":" + std::to_string (c.source.channelIndex) + ">"
             + std::to_string (c.destination.nodeID.uid) + ":" + std::to_string (c.destination.channelIndex);
    }

    void nodeAdded (NodeID id) override { calls.push_back ("added " + std::to_string (id.uid)); }
    void nodeRemoved (NodeID id) override { calls.push_back ("removed " + std::to_string (id.uid)); }
    void connectionAdded (const Connection& c) override { calls.push_back ("connected " + describe (c)); }
    void connectionRemoved (const Connection& c) override { calls.push_back ("disconnected " + describe (c)); }
    void graphIsAboutToBeCleared() override { calls.push_back ("cleared"); }
};

class ProcessorGraphTest : public ::testing::Test
{
protected:
    ProcessorGraphTest()
    {
        graph.addListener (&listener);
    }

    ~ProcessorGraphTest() override
    {
        // Members are destroyed in reverse order, so the listener goes before the graph. Without
        // this line the graph would hold a pointer to a dead listener while it is torn down.
        graph.removeListener (&listener);
    }

    // The node must not be null and its processor must be a GraphTestModule, otherwise a null
    // pointer is dereferenced. The factories in these tests create no other type. The node owns
    // the processor, so the reference is good for as long as the node lives.
    static GraphTestModule& moduleOf (const ProcessorGraph::NodePtr& node)
    {
        return *dynamic_cast<GraphTestModule*> (node->getProcessor());
    }

    static Connection connection (NodeID src, int srcChannel, NodeID dst, int dstChannel)
    {
        return { { src, srcChannel }, { dst, dstChannel } };
    }

    static std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        return juce::parseXML (juce::String (text));
    }

    // Keys 0 and 1 differ just in the module's name, which lets a test tell which creator ran. Key
    // 7 builds the module that allows buses to be added and removed.
    ModuleFactory factory { ModuleFactory::CreatorMap {
        { 0, [] { return std::make_unique<GraphTestModule> ("A"); } },
        { 1, [] { return std::make_unique<GraphTestModule> ("B"); } },
        { 7, [] { return std::make_unique<GraphTestModule> ("Flexible", true); } } } };
    ProcessorGraph graph { factory, {} };
    RecordingListener listener;
};
} // namespace

TEST_F (ProcessorGraphTest, CreateModuleSetsItsPropertiesAndTellsListeners)
{
    graph.addListener (&listener); // a second registration keeps one entry
    auto node = graph.createModule (1, -0.5, 2.0);
    ASSERT_NE (node, nullptr);

    EXPECT_EQ ((int) node->properties["factoryId"], 1);
    // createModule stores what it is given; only setNodePosition clamps.
    EXPECT_EQ (graph.getNodePosition (node->nodeID), juce::Point<double> (-0.5, 2.0));
    graph.setNodePosition (node->nodeID, { -0.5, 2.0 });
    EXPECT_EQ (graph.getNodePosition (node->nodeID), juce::Point<double> (0.0, 1.0));
    // An unknown node gives the default point (0, 0) and no error.
    EXPECT_EQ (graph.getNodePosition (NodeID { 999 }), juce::Point<double>());

    EXPECT_EQ (graph.createModule (42, 0.5, 0.5), nullptr);
    // Exactly one line: the double registration did not double the call, moving the node is not
    // announced here, and the unknown key 42 added nothing.
    EXPECT_THAT (listener.calls, ::testing::ElementsAre ("added " + std::to_string (node->nodeID.uid)));
}

TEST_F (ProcessorGraphTest, DisconnectNodeAnnouncesEachOfItsConnectionsInGraphOrder)
{
    auto a = graph.createModule (0, 0, 0);
    auto b = graph.createModule (1, 0, 0);
    auto c = graph.createModule (1, 0, 0);
    graph.addConnection (connection (a->nodeID, 0, b->nodeID, 0));
    graph.addConnection (connection (a->nodeID, 1, b->nodeID, 1));
    graph.addConnection (connection (b->nodeID, 0, c->nodeID, 0));
    graph.addConnection (connection (a->nodeID, 0, c->nodeID, 1));
    listener.calls.clear();

    // The order is read from the graph beforehand, because the connections are gone after the
    // call. Three of the four start at a and none ends there, so looking at the source finds all
    // that must go; b to c has to survive.
    std::vector<std::string> expected;
    for (const auto& conn : graph.graph.getConnections())
        if (conn.source.nodeID == a->nodeID)
            expected.push_back ("disconnected " + RecordingListener::describe (conn));
    ASSERT_EQ (expected.size(), 3u);

    graph.disconnectNode (a->nodeID);

    EXPECT_EQ (listener.calls, expected);
    EXPECT_EQ (graph.graph.getConnections().size(), 1u);

    listener.calls.clear();
    // Neither an unknown id nor a null node may announce anything. The cast chooses the form of
    // disconnectNode that takes a pointer.
    graph.removeNode (NodeID { 999 });
    graph.disconnectNode ((ProcessorGraph::Node*) nullptr);
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (ProcessorGraphTest, XmlRoundTripRestoresNodesStatesPropertiesLayoutsAndConnections)
{
    auto a = graph.createModule (0, 0.25, 0.75);
    auto b = graph.createModule (7, 0.5, 0.5);
    moduleOf (a).state = "amp state";
    moduleOf (b).state = ""; // an empty state is still written
    a->properties.set ("nodeInstanceId", 0);
    a->properties.set ("label", "lead");
    a->properties.set ("enabled", true);
    // Two to the power of 40 does not fit into 32 bits, so the value really needs the 64-bit type.
    a->properties.set ("big", (juce::int64) 1 << 40);
    // An open window is kept as a node property. It makes the restore below ask for a window of
    // the same type.
    a->properties.set (ModuleWindow::getOpenProp (ModuleWindow::Generic), true);
    a->properties.set (ModuleWindow::getLastXProp (ModuleWindow::Generic), 120);
    a->properties.set (ModuleWindow::getLastYProp (ModuleWindow::Generic), 80);

    auto monoIn = b->getProcessor()->getBusesLayout();
    monoIn.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // One input and two output channels are accepted, since the module refuses only buses with
    // more than two channels.
    ASSERT_TRUE (b->getProcessor()->setBusesLayout (monoIn));

    // Both channels of a go into the one input channel that b has left. The connections come after
    // the layout change, so their channel numbers refer to the final buses.
    graph.addConnection (connection (a->nodeID, 0, b->nodeID, 0));
    graph.addConnection (connection (a->nodeID, 1, b->nodeID, 0));

    const auto saved = graph.createXml();
    ASSERT_EQ (saved->getTagName(), "FILTERGRAPH");
    EXPECT_EQ (saved->getChildByName ("FILTER")->getStringAttribute ("uiopen_Generic"), "1");

    ModuleWindow* const noWindow = nullptr;
    std::vector<int> windowsAsked;
    ProcessorGraph restored (factory, { true, true, true });
    // Notes the type that is asked for and hands back no window, so the test opens none.
    restored.windowCreator = [&] (ProcessorGraph::NodePtr, ModuleWindow::Type type) { windowsAsked.push_back (type); return noWindow; };
    RecordingListener restoredListener;
    // Registered before the restore, because the clearing is the first thing announced, and
    // removed again because this listener is destroyed before the graph.
    restored.addListener (&restoredListener);
    restored.restoreFromXml (*saved);
    restored.removeListener (&restoredListener);

    ASSERT_EQ (restored.graph.getNumNodes(), 2);
    // Nodes keep their ids through the XML. The saved connections name nodes by id, so they depend
    // on this.
    auto ra = restored.graph.getNodeForId (a->nodeID);
    auto rb = restored.graph.getNodeForId (b->nodeID);
    ASSERT_NE (ra, nullptr);
    ASSERT_NE (rb, nullptr);

    EXPECT_EQ (moduleOf (ra).state, "amp state");
    // An empty state is in the file but is not passed on: the module's setter is not called at
    // all.
    EXPECT_EQ (moduleOf (rb).setStateCalls, 0);
    EXPECT_EQ ((int) ra->properties["factoryId"], 0);
    EXPECT_EQ ((int) ra->properties["uid"], (int) a->nodeID.uid);
    EXPECT_EQ (restored.getNodePosition (ra->nodeID), juce::Point<double> (0.25, 0.75));
    EXPECT_EQ (ra->properties["label"].toString(), "lead");
    EXPECT_TRUE (ra->properties["enabled"].isBool());
    EXPECT_TRUE (ra->properties.contains ("big"));
    EXPECT_TRUE (ra->properties["big"].isVoid()); // a 64-bit integer has no saved form
    EXPECT_EQ ((int) ra->properties["uiLastX_Generic"], 120);
    EXPECT_EQ ((int) ra->properties["uiopen_Generic"], 1);
    // A single entry: just node a had the open property, and its window is asked for once.
    EXPECT_EQ (windowsAsked, std::vector<int> { ModuleWindow::Generic });

    EXPECT_EQ (rb->getProcessor()->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());
    EXPECT_EQ (rb->getProcessor()->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (restored.graph.getConnections(), graph.graph.getConnections());

    // Nodes come in saved order and connections follow after all nodes, since both ends have to
    // exist before they can be joined.
    EXPECT_THAT (restoredListener.calls, ::testing::ElementsAre (
        "cleared",
        "added " + std::to_string (a->nodeID.uid),
        "added " + std::to_string (b->nodeID.uid),
        "connected " + RecordingListener::describe (connection (a->nodeID, 0, b->nodeID, 0)),
        "connected " + RecordingListener::describe (connection (a->nodeID, 1, b->nodeID, 0))));

    // After a restore "uid" is also a node property, so it is written twice; the graph still
    // reads back the same and the saved text settles.
    const auto savedAgain = restored.createXml();
    int uidProperties = 0;
    for (auto* p : savedAgain->getChildByName ("FILTER")->getChildWithTagNameIterator ("PROPERTY"))
        if (p->getStringAttribute ("name") == "uid")
            ++uidProperties;
    EXPECT_EQ (uidProperties, 2);

    ProcessorGraph third (factory, {});
    third.restoreFromXml (*savedAgain);
    // The false makes the order of attributes count as well, so saving the third graph has to
    // reproduce the elements and attributes in the same order.
    EXPECT_TRUE (third.createXml()->isEquivalentTo (savedAgain.get(), false));
}

TEST_F (ProcessorGraphTest, RestoreSkipsFiltersThatCannotBecomeNodes)
{
    // Two of the ten filters become nodes, 3 and 8. The others lack an id or a factory key, name
    // the unknown key 42, repeat id 3, or carry an id that is not positive. Filter 8 claims a
    // state of two billion bytes but brings four characters; it loses its state, not its place in
    // the graph. The connection leads to node 99, which does not exist.
    const auto xml = parse (R"(
        <FILTERGRAPH>
          <FILTER><PROPERTY name="uid" type="int" value="3"/><PROPERTY name="factoryId" type="int" value="0"/></FILTER>
          <FILTER><PROPERTY name="factoryId" type="int" value="0"/></FILTER>
          <FILTER><PROPERTY name="uid" type="int" value="4"/></FILTER>
          <FILTER><PROPERTY name="uid" type="int" value="5"/><PROPERTY name="factoryId" type="int" value="42"/></FILTER>
          <FILTER><PROPERTY name="uid" type="int" value="3"/><PROPERTY name="factoryId" type="int" value="1"/></FILTER>
          <FILTER><PROPERTY name="uid" type="int" value="0"/><PROPERTY name="factoryId" type="int" value="1"/></FILTER>
          <FILTER><PROPERTY name="uid" type="int" value="-7"/><PROPERTY name="factoryId" type="int" value="1"/></FILTER>
          <FILTER><STATE>not base 64 !!</STATE></FILTER>
          <FILTER><PROPERTY name="uid" type="int" value="8"/><PROPERTY name="factoryId" type="int" value="0"/><STATE>2000000000.AAAA</STATE></FILTER>
          <FILTER/>
          <CONNECTION srcFilter="3" srcChannel="0" dstFilter="99" dstChannel="0"/>
        </FILTERGRAPH>)");

    // A node from before the restore, which has to be gone afterwards; the count of two below
    // would otherwise be three.
    graph.createModule (1, 0, 0);
    listener.calls.clear();
    graph.restoreFromXml (*xml);

    ASSERT_EQ (graph.graph.getNumNodes(), 2);
    // "A" belongs to factory key 0, so the first filter with id 3 won. The later one, with key 1,
    // would have made a "B".
    EXPECT_EQ (moduleOf (graph.graph.getNodeForId (NodeID { 3 })).getName(), "A");
    // A state whose byte count its text cannot carry is not handed to the module.
    EXPECT_EQ (moduleOf (graph.graph.getNodeForId (NodeID { 8 })).setStateCalls, 0);
    EXPECT_TRUE (graph.graph.getConnections().empty());
    // A connection that the graph cannot make is still announced.
    EXPECT_THAT (listener.calls, ::testing::ElementsAre ("cleared", "added 3", "added 8", "connected 3:0>99:0"));
}

TEST_F (ProcessorGraphTest, RestoreBuildsNoModuleForARepeatedNodeId)
{
    // Declared before the factory, whose creator counts through a reference to it.
    int modulesBuilt = 0;
    ModuleFactory countingFactory { ModuleFactory::CreatorMap {
        { 0, [&modulesBuilt] { ++modulesBuilt; return std::make_unique<GraphTestModule> ("A"); } } } };
    ProcessorGraph restored { countingFactory, {} };

    juce::XmlElement xml ("FILTERGRAPH");
    // The parent element takes ownership of the child, hence the release().
    for (int i = 0; i < 300; ++i)
        xml.addChildElement (parse (R"(<FILTER><PROPERTY name="uid" type="int" value="3"/><PROPERTY name="factoryId" type="int" value="0"/></FILTER>)").release());

    restored.restoreFromXml (xml);

    EXPECT_EQ (restored.graph.getNumNodes(), 1);
    // The repeated id has to be noticed before the factory is asked: 299 of the 300 filters must
    // not even build a module that is then thrown away.
    EXPECT_EQ (modulesBuilt, 1);
}

TEST_F (ProcessorGraphTest, RestoreOfAnotherTagChangesNothingAndEmptyGraphClears)
{
    graph.createModule (0, 0, 0);
    listener.calls.clear();

    // The tag is compared with its case, so the lowercase name is a foreign document. It has to be
    // refused before the graph is cleared, as the missing "cleared" call shows.
    graph.restoreFromXml (juce::XmlElement ("filtergraph"));
    EXPECT_EQ (graph.graph.getNumNodes(), 1);
    EXPECT_TRUE (listener.calls.empty());

    graph.restoreFromXml (juce::XmlElement ("FILTERGRAPH"));
    EXPECT_EQ (graph.graph.getNumNodes(), 0);
    EXPECT_THAT (listener.calls, ::testing::ElementsAre ("cleared"));
}

TEST_F (ProcessorGraphTest, RestoredBusLayouts)
{
    struct Case
    {
        const char* name;
        const char* layout;
        int factoryKey;
        // The expected buses in order, one channel set per bus; an empty list means that no bus is
        // left.
        std::vector<juce::AudioChannelSet> inputs, outputs;
    };

    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    // "C" stands for a mono bus and "L R" for a stereo one. A LAYOUT without INPUTS shows the
    // effect of the key: module 7 loses its input bus, module 0 refuses and keeps stereo, yet its
    // output still becomes mono. Unusable channel numbers leave the bus at its stereo default, and
    // bus index 2000000000 is passed over while bus 0 beside it is still set to mono.
    const Case cases[] = {
        { "no LAYOUT keeps the default buses", "", 7, { stereo }, { stereo } },
        { "LAYOUT without INPUTS removes every input bus", "<LAYOUT><OUTPUTS><BUS index=\"0\" LAYOUT=\"C\"/></OUTPUTS></LAYOUT>", 7, {}, { mono } },
        { "a disabled bus has no channels", "<LAYOUT><INPUTS><BUS index=\"0\" LAYOUT=\"disabled\"/></INPUTS><OUTPUTS><BUS index=\"0\" LAYOUT=\"L R\"/></OUTPUTS></LAYOUT>", 7, { juce::AudioChannelSet::disabled() }, { stereo } },
        { "a second bus is added when the module allows it", "<LAYOUT><INPUTS><BUS index=\"0\" LAYOUT=\"L R\"/><BUS index=\"1\" LAYOUT=\"C\"/></INPUTS><OUTPUTS><BUS index=\"0\" LAYOUT=\"L R\"/></OUTPUTS></LAYOUT>", 7, { stereo, mono }, { stereo } },
        { "a module that refuses to remove buses keeps them", "<LAYOUT><OUTPUTS><BUS index=\"0\" LAYOUT=\"C\"/></OUTPUTS></LAYOUT>", 0, { stereo }, { mono } },
        { "a damaged discrete channel number keeps the default layout", "<LAYOUT><INPUTS><BUS index=\"0\" LAYOUT=\"2147483647\"/></INPUTS><OUTPUTS><BUS index=\"0\" LAYOUT=\"L 99999999\"/></OUTPUTS></LAYOUT>", 7, { stereo }, { stereo } },
        { "a hostile bus index is ignored", "<LAYOUT><INPUTS><BUS index=\"0\" LAYOUT=\"C\"/><BUS index=\"2000000000\" LAYOUT=\"C\"/></INPUTS><OUTPUTS><BUS index=\"0\" LAYOUT=\"C\"/></OUTPUTS></LAYOUT>", 7, { mono }, { mono } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = juce::String ("<FILTERGRAPH><FILTER><PROPERTY name=\"uid\" type=\"int\" value=\"1\"/>"
                                        "<PROPERTY name=\"factoryId\" type=\"int\" value=\"") + juce::String (c.factoryKey) + "\"/>"
                        + c.layout + "</FILTER></FILTERGRAPH>";
        // The graph is shared by all cases. Each restore clears it first, so id 1 is free again
        // and the node found below belongs to the current case.
        graph.restoreFromXml (*juce::parseXML (text));

        auto* node = graph.graph.getNodeForId (NodeID { 1 });
        ASSERT_NE (node, nullptr);
        const auto layout = node->getProcessor()->getBusesLayout();
        // Comparing whole lists checks the number of buses as well as their channels, which
        // matters where a bus should have been added or removed.
        EXPECT_EQ (std::vector<juce::AudioChannelSet> (layout.inputBuses.begin(), layout.inputBuses.end()), c.inputs);
        EXPECT_EQ (std::vector<juce::AudioChannelSet> (layout.outputBuses.begin(), layout.outputBuses.end()), c.outputs);
    }
}

TEST (ModuleWindowProperties, NamesFollowTheWindowType)
{
    EXPECT_EQ (ModuleWindow::getOpenProp (ModuleWindow::Normal), "uiopen_Normal");
    EXPECT_EQ (ModuleWindow::getLastXProp (ModuleWindow::Programs), "uiLastX_Programs");
    EXPECT_EQ (ModuleWindow::getLastYProp (ModuleWindow::Debug), "uiLastY_Debug");
    // A type number without a name of its own gives the bare prefix.
    EXPECT_EQ (ModuleWindow::getOpenProp (4), "uiopen_");
}
