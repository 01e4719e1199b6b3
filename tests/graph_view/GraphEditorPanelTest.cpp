/*
 * Checks the panel that shows a module graph as boxes, pins and cables and edits it by mouse and
 * menu. The fixture builds a factory of small test modules, a graph on it and a panel on the
 * graph. Tests change the graph and bring the panel up to date, either at once with
 * updateComponents() or by letting change messages run, or they call the components' mouse and
 * menu handlers directly and look at the graph afterwards. Positions are stored as fractions of
 * the panel, so expected pixels follow from its size.
 */
#include "GraphViewTestSupport.h"

#include "Tonewick_core/equaliser/SimpleEQProcessor.h"

using namespace graph_view_test;

namespace
{
enum Key { plainKey = 0, midiOutKey = 1, midiInKey = 2, bypassKey = 3, sideChainKey = 4, longNameKey = 5 };

const juce::String longName = "A module whose name is far too long to fit into a box three hundred pixels wide";

// The default test module has two channels each way; each variant changes one thing, so a test
// picks the feature it needs by key. The compressor's stereo input and mono sidechain make three
// input pins on two buses.
Nimbleworks::ModuleFactory::CreatorMap creators()
{
    auto midiOut = named ("Sequencer");
    midiOut.midiOut = true;
    auto midiIn = named ("Synth");
    midiIn.midiIn = true;
    auto bypass = named ("Bypassable");
    bypass.withBypass = true;
    auto sideChain = named ("Compressor");
    sideChain.buses = ViewTestModule::Buses()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Sidechain", juce::AudioChannelSet::mono(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    return { { plainKey, creator (named ("Amp")) }, { midiOutKey, creator (midiOut) }, { midiInKey, creator (midiIn) },
             { bypassKey, creator (bypass) },       { sideChainKey, creator (sideChain) },
             { longNameKey, creator (named (longName)) } };
}

// Members are built in this order and destroyed in reverse. The graph is made from the factory and
// the panel from the graph, so the order must not change.
struct GraphViewFixture : ::testing::Test
{
    Nimbleworks::ModuleFactory factory { creators() };
    Graph graph { factory, { true, true, true } };
    Panel panel { graph };

    GraphViewFixture() { panel.setSize (1000, 500); }

    // Updates the panel directly, so a module just created has its box without waiting for
    // messages. The box belongs to the panel; the reference is good only as long as that box
    // exists.
    Panel::PluginComponent& boxOf (const juce::AudioProcessorGraph::Node::Ptr& node)
    {
        panel.updateComponents();
        auto* box = panel.getComponentForPlugin (node->nodeID);
        EXPECT_NE (box, nullptr);
        return *box;
    }
};
} // namespace

//==============================================================================
TEST_F (GraphViewFixture, BoxesAndPinsFollowTheirFormulas)
{
    auto amp = graph.createModule (plainKey, 0.5, 0.5);
    auto& box = boxOf (amp);

    // Two channels each way, a short name: the smallest box, centred on its stored place.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (450, 220, 100, 60));
    EXPECT_EQ (box.getName(), "Amp");
    // Pins are 16 pixels wide and centred on their slot: a third of 100 is 33, minus 8 gives 25;
    // two thirds round to 67 and give 59. Outputs start at 60 - 16 = 44.
    EXPECT_EQ (findPin (box, 0, true)->getBounds(), juce::Rectangle<int> (25, 0, 16, 16));   // 1/3 of the width
    EXPECT_EQ (findPin (box, 1, true)->getBounds(), juce::Rectangle<int> (59, 0, 16, 16));   // 2/3
    EXPECT_EQ (findPin (box, 1, false)->getBounds(), juce::Rectangle<int> (59, 44, 16, 16)); // along the bottom

    // A second input bus leaves half a slot between the buses.
    auto compressor = graph.createModule (sideChainKey, 0.2, 0.2);
    auto& compressorBox = boxOf (compressor);
    EXPECT_EQ (compressorBox.getNumIns(), 3);
    // Third pin, second bus: slot 3 plus half a slot, out of 3 + 1 slots plus the same half, which
    // is 3.5 / 4.5.
    EXPECT_EQ (findPin (compressorBox, 2, true)->getBounds().getCentreX(),
               compressorBox.proportionOfWidth (3.5f / 4.5f));
    EXPECT_EQ (findPin (compressorBox, 2, true)->busIdx, 1);
    EXPECT_EQ (findPin (compressorBox, 2, true)->getTooltip(), "Sidechain: C");
    EXPECT_EQ (findPin (compressorBox, 1, true)->getTooltip(), "Input: R");

    // A MIDI input pin takes the last input position; no bus holds it, so it sits half a slot
    // further out, past the audio buses.
    auto synth = graph.createModule (midiInKey, 0.8, 0.2);
    auto& synthBox = boxOf (synth);
    auto* midiPin = findPin (synthBox, juce::AudioProcessorGraph::midiChannelIndex, true);
    ASSERT_NE (midiPin, nullptr);
    EXPECT_EQ (synthBox.getNumIns(), 3);
    // Again slot 3 plus a half, but with only one audio bus the row is not widened, so the divisor
    // stays 4.
    EXPECT_EQ (midiPin->getBounds().getCentreX(), synthBox.proportionOfWidth (3.5f / 4.0f));
    EXPECT_GT (midiPin->getX(), findPin (synthBox, 1, true)->getRight());
    EXPECT_EQ (midiPin->getTooltip(), "MIDI Input");

    // A name wider than 300 pixels makes a tall box at least 316 wide.
    auto wide = graph.createModule (longNameKey, 0.5, 0.9);
    auto& wideBox = boxOf (wide);
    EXPECT_EQ (wideBox.getHeight(), 100);
    EXPECT_EQ (wideBox.getWidth(), 316);

    // The body and the pins take clicks; the pin strip beside the pins and the margins do not.
    EXPECT_TRUE (box.hitTest (50, 30));
    // x = 30 lies on the first input pin, which covers 25 to 41; x = 5 in the same strip lies
    // beside it.
    EXPECT_TRUE (box.hitTest (30, 5));
    EXPECT_FALSE (box.hitTest (5, 5));
    EXPECT_FALSE (box.hitTest (2, 30));
    EXPECT_FALSE (box.hitTest (95, 30));
}

TEST_F (GraphViewFixture, MirrorsTheGraphOnItsChangeMessages)
{
    auto a = graph.createModule (plainKey, 0.2, 0.2);
    auto b = graph.createModule (plainKey, 0.8, 0.8);
    // This test never calls updateComponents(): the panel has to catch up by itself once the
    // pending change messages are delivered.
    pumpMessages();
    ASSERT_EQ (panel.getBoxes().size(), 2);

    const Connection c { { a->nodeID, 0 }, { b->nodeID, 1 } };
    graph.addConnection (c);
    pumpMessages();
    ASSERT_EQ (panel.getCables().size(), 1);
    EXPECT_NE (panel.getComponentForConnection (c), nullptr);

    graph.removeConnection (c);
    pumpMessages();
    EXPECT_TRUE (panel.getCables().isEmpty());

    graph.removeNode (a->nodeID);
    pumpMessages();
    EXPECT_EQ (panel.getBoxes().size(), 1);
    EXPECT_EQ (panel.getComponentForPlugin (a->nodeID), nullptr);
}

TEST_F (GraphViewFixture, CablesRunFromPinToPinAndAreHitAlongTheirCurveOnly)
{
    auto a = graph.createModule (plainKey, 0.2, 0.2);
    auto b = graph.createModule (plainKey, 0.6, 0.8);
    graph.addConnection ({ { a->nodeID, 0 }, { b->nodeID, 0 } });
    panel.updateComponents();

    auto* cable = panel.getCables().getFirst();
    ASSERT_NE (cable, nullptr);

    juce::Point<float> start, end;
    // Both ends are in panel coordinates. The boxes have their top left at (150, 70) and (550,
    // 370), so the cable runs from (183, 122) to (583, 378), and the margin of 4 pixels puts the
    // component at (179, 118).
    cable->getPoints (start, end);
    EXPECT_EQ (start, centreInPanel (*findPin (*panel.getComponentForPlugin (a->nodeID), 0, false)));
    EXPECT_EQ (end, centreInPanel (*findPin (*panel.getComponentForPlugin (b->nodeID), 0, true)));
    EXPECT_EQ (cable->getBounds(), juce::Rectangle<float> (start, end).expanded (4.0f).getSmallestIntegerContainer());

    // hitTest() takes coordinates relative to the cable component, so its position is subtracted:
    // the middle, (383, 250), becomes (204, 132).
    const auto toLocal = [&] (juce::Point<float> p) { return (p - cable->getPosition().toFloat()).roundToInt(); };
    const auto middle = toLocal ((start + end) * 0.5f);
    EXPECT_TRUE (cable->hitTest (middle.x, middle.y));
    // Three pixels from a pin's centre is still inside the pin, which reaches 8 pixels each way. A
    // cable answering there would compete with the pin for clicks meant to start a new cable.
    EXPECT_FALSE (cable->hitTest (toLocal (start).x, toLocal (start).y + 3)); // the pin takes it
    EXPECT_FALSE (cable->hitTest (toLocal (end).x, toLocal (end).y - 3));
    EXPECT_FALSE (cable->hitTest (5, cable->getHeight() - 5)); // a corner, away from the curve

    // Moving a box moves the cable's ends with it.
    graph.setNodePosition (b->nodeID, { 0.9, 0.9 });
    panel.updateComponents();
    juce::Point<float> movedStart, movedEnd;
    cable->getPoints (movedStart, movedEnd);
    EXPECT_EQ (movedStart, start);
    EXPECT_GT (movedEnd.x, end.x);
    // A component is clipped to its bounds, so they have to grow with the curve, or its end would
    // neither be drawn nor be hit.
    EXPECT_TRUE (cable->getBounds().contains (movedEnd.roundToInt()));
}

TEST_F (GraphViewFixture, MidiCablesAreRedAndAudioCablesGreen)
{
    auto sequencer = graph.createModule (midiOutKey, 0.2, 0.2);
    auto synth = graph.createModule (midiInKey, 0.8, 0.8);
    const auto midi = juce::AudioProcessorGraph::midiChannelIndex;
    graph.addConnection ({ { sequencer->nodeID, midi }, { synth->nodeID, midi } });
    graph.addConnection ({ { sequencer->nodeID, 0 }, { synth->nodeID, 0 } });
    panel.updateComponents();
    ASSERT_EQ (panel.getCables().size(), 2);

    for (auto* cable : panel.getCables())
    {
        juce::Point<float> start, end;
        cable->getPoints (start, end);
        const auto arrow = ((start + end) * 0.5f - cable->getPosition().toFloat()).roundToInt();
        const auto pixel = cable->createComponentSnapshot (cable->getLocalBounds()).getPixelAt (arrow.x, arrow.y);
        const auto isMidi = cable->connection.source.isMIDI();
        EXPECT_GT (isMidi ? pixel.getRed() : pixel.getGreen(), 100) << (isMidi ? "MIDI" : "audio");
        EXPECT_LT (isMidi ? pixel.getGreen() : pixel.getRed(), 50) << (isMidi ? "MIDI" : "audio");
    }
}

TEST_F (GraphViewFixture, DraggingFromAPinConnectsOnlyOnAPinOfTheOtherDirection)
{
    auto a = graph.createModule (plainKey, 0.2, 0.2);
    auto b = graph.createModule (plainKey, 0.8, 0.8);
    panel.updateComponents();
    auto& source = *findPin (*panel.getComponentForPlugin (a->nodeID), 1, false);
    auto& target = *findPin (*panel.getComponentForPlugin (b->nodeID), 0, true);
    auto& otherOutput = *findPin (*panel.getComponentForPlugin (b->nodeID), 1, false);
    // Mouse events carry positions relative to the component that was pressed. The pin is a child
    // of the box and the box of the panel, so both offsets are subtracted.
    const auto toSource = [&] (juce::Point<float> inPanel) { return inPanel - source.getParentComponent()->getPosition().toFloat() - source.getPosition().toFloat(); };
    const juce::Point<float> down { 8.0f, 8.0f };

    // Over an output pin the loose end stays under the mouse and no tip is shown.
    source.mouseDown (mouseAt (source, down, down));
    ASSERT_NE (panel.getDraggedCable(), nullptr);
    // The offset of (3, 2) from the pin's centre tells the two cases apart: a loose end stays at
    // the offset point, a snapped one moves to the centre.
    const auto overOutput = centreInPanel (otherOutput) + juce::Point<float> (3.0f, 2.0f);
    source.mouseDrag (mouseAt (source, toSource (overOutput), down, true));
    juce::Point<float> start, end;
    panel.getDraggedCable()->getPoints (start, end);
    EXPECT_EQ (end, overOutput);
    EXPECT_TRUE (panel.getDraggedCable()->getTooltip().isEmpty());

    // Over a matching input it snaps to the pin's centre and takes its tip.
    const auto overInput = centreInPanel (target) + juce::Point<float> (3.0f, 2.0f);
    source.mouseDrag (mouseAt (source, toSource (overInput), down, true));
    panel.getDraggedCable()->getPoints (start, end);
    EXPECT_EQ (end, centreInPanel (target));
    EXPECT_EQ (panel.getDraggedCable()->getTooltip(), "Input: L");

    // Dropped on the output pin: nothing; on empty space: nothing; on the input: connected.
    source.mouseUp (mouseAt (source, toSource (overOutput), down, true));
    EXPECT_EQ (panel.getDraggedCable(), nullptr);
    source.mouseDown (mouseAt (source, down, down));
    source.mouseUp (mouseAt (source, toSource ({ 500.0f, 250.0f }), down, true));
    // Covers both failed drops, the one on the output pin and the one at (500, 250), midway
    // between the boxes.
    EXPECT_TRUE (graph.graph.getConnections().empty());

    source.mouseDown (mouseAt (source, down, down));
    source.mouseUp (mouseAt (source, toSource (overInput), down, true));
    EXPECT_TRUE (graph.graph.isConnected ({ { a->nodeID, 1 }, { b->nodeID, 0 } }));
}

TEST_F (GraphViewFixture, ACablePickedUpAndDroppedOnEmptySpaceStaysRemoved)
{
    auto a = graph.createModule (plainKey, 0.2, 0.2);
    auto b = graph.createModule (plainKey, 0.8, 0.8);
    const Connection c { { a->nodeID, 0 }, { b->nodeID, 0 } };
    graph.addConnection (c);
    panel.updateComponents();
    auto* cable = panel.getCables().getFirst();
    ASSERT_NE (cable, nullptr);

    juce::Point<float> start, end;
    cable->getPoints (start, end);
    // Nine tenths of the way along, in the cable's own coordinates: closer to the destination, so
    // that end comes loose and the source end stays attached.
    const auto nearEnd = start + (end - start) * 0.9f - cable->getPosition().toFloat();

    cable->mouseDown (mouseAt (*cable, nearEnd, nearEnd));
    cable->mouseDrag (mouseAt (*cable, nearEnd + juce::Point<float> (10.0f, 0.0f), nearEnd, true));
    // The connection goes as soon as the drag starts, not at the drop; the same component leaves
    // the panel's cable list and becomes the dragged cable.
    EXPECT_FALSE (graph.graph.isConnected (c));
    ASSERT_EQ (panel.getDraggedCable(), cable);
    EXPECT_TRUE (panel.getCables().isEmpty());
    EXPECT_EQ (cable->connection.source, c.source); // held by its far end
    EXPECT_EQ (cable->connection.destination.nodeID, NodeID());

    cable->mouseUp (mouseAt (*cable, { -400.0f, -100.0f }, nearEnd, true));
    EXPECT_EQ (panel.getDraggedCable(), nullptr);
    panel.updateComponents();
    EXPECT_FALSE (graph.graph.isConnected (c));
    EXPECT_TRUE (panel.getCables().isEmpty());
}

TEST_F (GraphViewFixture, DraggedBoxesStoreTheirCentreClampedToThePanel)
{
    auto a = graph.createModule (plainKey, 0.5, 0.5);
    auto& box = boxOf (a);
    const juce::Point<float> down { 50.0f, 30.0f };

    // The press fixes the grab point; the drag then moves the box by the mouse's offset from it.
    // The centre goes from (500, 250) to (600, 200), stored as 600 / 1000 and 200 / 500.
    box.mouseDown (mouseAt (box, down, down));
    box.mouseDrag (mouseAt (box, down + juce::Point<float> (100.0f, -50.0f), down, true));
    EXPECT_EQ (graph.getNodePosition (a->nodeID), juce::Point<double> (0.6, 0.4));
    EXPECT_EQ (box.getBounds().getCentre(), juce::Point<int> (600, 200));

    box.mouseDrag (mouseAt (box, down + juce::Point<float> (5000.0f, -5000.0f), down, true));
    EXPECT_EQ (graph.getNodePosition (a->nodeID), juce::Point<double> (1.0, 0.0));
}

TEST_F (GraphViewFixture, ADoubleClickOnAModuleWithoutAnEditorOpensNothing)
{
    auto a = graph.createModule (plainKey, 0.5, 0.5);
    auto& box = boxOf (a);
    const juce::Point<float> at { 50.0f, 30.0f };

    box.mouseUp (mouseAt (box, at, at, false, 2));
    EXPECT_TRUE (panel.getOpenWindows().isEmpty());

    // NumTypes is the count that ends the enum, so the loop asks for each window type; a module
    // without an editor must give null for all of them.
    for (int type = 0; type < Nimbleworks::ModuleWindow::NumTypes; ++type)
        EXPECT_EQ (panel.getOrCreateWindowFor (a, (Nimbleworks::ModuleWindow::Type) type), nullptr);
}

TEST_F (GraphViewFixture, PanelMenuItemsCreateTheModuleTheyName)
{
    // The product's keys skip numbers: an item's position is not its key.
    Nimbleworks::ModuleFactory::CreatorMap map;
    // Fourteen keys with gaps after 5, 7, 15 and 18. Taken in this order, menu item 8 stands for
    // key 12, so passing the item number on as a key would create the wrong module or none.
    for (int key : { 0, 1, 2, 3, 4, 5, 7, 12, 13, 14, 15, 17, 18, 102 })
        map.emplace (key, creator (named ("Module " + juce::String (key))));
    Nimbleworks::ModuleFactory productKeys (std::move (map));
    Graph productGraph (productKeys, { true, true, true });
    Panel productPanel (productGraph);
    productPanel.setSize (1000, 500);

    juce::PopupMenu menu;
    productPanel.addPluginsToMenu (menu);

    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Ids must run from 1 without gaps; 0 is what a JUCE popup menu returns when it is
        // dismissed.
        EXPECT_EQ (item.itemID, ++items);
        productPanel.createModuleForMenuItem (item.itemID, { 250, 100 });

        auto nodes = productGraph.graph.getNodes();
        ASSERT_EQ (nodes.size(), items) << item.text;
        auto created = nodes.getLast();
        EXPECT_EQ (created->getProcessor()->getName(), item.text);
        EXPECT_EQ ("Module " + created->properties["factoryId"].toString(), item.text);
        EXPECT_EQ (productGraph.getNodePosition (created->nodeID), juce::Point<double> (0.25, 0.2));
    }
    EXPECT_EQ (items, 14);

    for (int outside : { 0, -1, 15 })
        productPanel.createModuleForMenuItem (outside, { 10, 10 });
    EXPECT_EQ (productGraph.graph.getNodes().size(), 14);
}

TEST_F (GraphViewFixture, BoxMenuDeletesDisconnectsBypassesAndTestsTheState)
{
    auto a = graph.createModule (bypassKey, 0.2, 0.2);
    auto b = graph.createModule (plainKey, 0.8, 0.8);
    graph.addConnection ({ { a->nodeID, 0 }, { b->nodeID, 0 } });
    auto& box = boxOf (a);
    auto& module = moduleOf (a);

    // The module has a bypass parameter, so that is the switch, and the node and the box must
    // report the same state.
    box.handleMenuResult (Panel::PluginComponent::toggleBypassItem);
    EXPECT_TRUE (module.bypass->get());
    EXPECT_TRUE (a->isBypassed());
    EXPECT_TRUE (box.isBypassed());
    box.handleMenuResult (Panel::PluginComponent::toggleBypassItem);
    EXPECT_FALSE (module.bypass->get());
    EXPECT_FALSE (a->isBypassed());

    // Without a bypass parameter the node's own flag is the switch.
    auto& plainBox = boxOf (b);
    plainBox.handleMenuResult (Panel::PluginComponent::toggleBypassItem);
    EXPECT_TRUE (b->isBypassed());
    EXPECT_TRUE (plainBox.isBypassed());

    module.state.replaceAll ("settings", 8);
    box.handleMenuResult (Panel::PluginComponent::testStateItem);
    // The test item is expected to hand the module's saved state straight back to it: the reader
    // runs once and the content is unchanged.
    EXPECT_EQ (module.setStateCalls, 1);
    EXPECT_EQ (module.state.toString(), "settings");

    box.handleMenuResult (Panel::PluginComponent::disconnectItem);
    EXPECT_TRUE (graph.graph.getConnections().empty());
    box.handleMenuResult (Panel::PluginComponent::deleteItem);
    EXPECT_EQ (graph.graph.getNodeForId (a->nodeID), nullptr);
    // The node is gone from the graph at once, but its box is removed only when the change message
    // arrives.
    pumpMessages();
    EXPECT_EQ (panel.getComponentForPlugin (a->nodeID), nullptr);
}

TEST_F (GraphViewFixture, LoadingAStateFileFeedsTheModulesOwnReaderOnly)
{
    auto a = graph.createModule (plainKey, 0.2, 0.2);
    auto& box = boxOf (a);
    auto& module = moduleOf (a);

    const juce::TemporaryFile saved;
    ASSERT_TRUE (saved.getFile().replaceWithText ("<Amp gain=\"0.3\"/>"));
    box.loadPluginStateFrom (saved.getFile());
    EXPECT_EQ (module.state.toString(), "<Amp gain=\"0.3\"/>");

    // A missing file and a file far larger than any module state are not read.
    box.loadPluginStateFrom (saved.getFile().getSiblingFile ("no such state"));
    const juce::TemporaryFile huge;
    {
        // The inner scope closes the stream, so all 17 blocks of 1 MiB are written before the file
        // is loaded.
        juce::FileOutputStream out (huge.getFile());
        juce::MemoryBlock chunk (1 << 20, true);
        for (int i = 0; i < 17; ++i)
            out.write (chunk.getData(), chunk.getSize());
    }
    box.loadPluginStateFrom (huge.getFile());
    EXPECT_EQ (module.setStateCalls, 1);

    // The node gone, the chooser's late answer does nothing.
    graph.removeNode (a->nodeID);
    // No messages have been pumped since the removal, so the box is still there to be called, and
    // `a` keeps the module alive for the count.
    box.loadPluginStateFrom (saved.getFile());
    EXPECT_EQ (module.setStateCalls, 1);
}

TEST (GraphViewStateFiles, AnUnreadableFileLeavesAModulesSettingsAsTheyWere)
{
    Nimbleworks::ModuleFactory factory (Nimbleworks::ModuleFactory::CreatorMap {
        { 0, [] { return std::make_unique<kx::SimpleEQProcessor>(); } } });
    Graph graph (factory, { true, true, true });
    Panel panel (graph);
    panel.setSize (400, 300);
    auto node = graph.createModule (0, 0.5, 0.5);
    panel.updateComponents();
    auto* box = panel.getComponentForPlugin (node->nodeID);
    ASSERT_NE (box, nullptr);

    auto& eq = dynamic_cast<kx::SimpleEQProcessor&> (*node->getProcessor());
    eq.getModuleTree().setProperty (kx::SimpleEQProcessor::lowShelfGainId, 4.5, nullptr);
    // A ValueTree is a handle to shared data, so only a deep copy keeps the old settings to
    // compare with.
    const auto before = eq.getModuleTree().createCopy();

    const juce::TemporaryFile file;
    // Three ways to fail: no XML at all, well-formed XML for another module that even has a
    // property of the same name, and XML cut off inside a tag.
    for (const char* contents : { "not a state at all", "<OtherModule lowShelfGain=\"-9\"/>", "<SimpleEQ lowShelfGain=" })
    {
        ASSERT_TRUE (file.getFile().replaceWithText (contents));
        box->loadPluginStateFrom (file.getFile());
        EXPECT_TRUE (eq.getModuleTree().isEquivalentTo (before)) << contents;
    }

    // A state the module wrote itself is taken.
    ASSERT_TRUE (file.getFile().replaceWithText ("<SimpleEQ lowShelfGain=\"-2.0\"/>"));
    box->loadPluginStateFrom (file.getFile());
    EXPECT_DOUBLE_EQ ((double) eq.getModuleTree()[kx::SimpleEQProcessor::lowShelfGainId], -2.0);
}
