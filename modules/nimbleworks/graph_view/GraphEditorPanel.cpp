/*
 * Shows the processor graph as boxes, pins and cables and turns mouse gestures into edits of it.
 * The graph is the model: an edit goes to it, its change message arrives later on the message
 * thread, and updateComponents() then drops what is gone and adds what is new. A cable drag runs
 * from a pin or cable through the panel's begin, drag and end methods, with the loose cable held
 * in draggingConnector. Boxes keep a node ID and look the node up when they act, so a removed node
 * shows up as null.
 */
#include "GraphEditorPanel.h"

#include "GraphEditor.h"
#include "atomic_file/AtomicFileWriter.h"

#include <cmath>

namespace Nimbleworks
{
namespace
{
// Stands for the loose end of a cable. isUnset() compares only the node ID, so the channel of 0
// carries no meaning.
const juce::AudioProcessorGraph::NodeAndChannel unsetEnd { {}, 0 };

bool isUnset (const juce::AudioProcessorGraph::NodeAndChannel& end) { return end.nodeID == juce::AudioProcessorGraph::NodeID(); }

// Module states are small: a bigger file is not one, and reading it would only tie up memory.
constexpr juce::int64 maxModuleStateFileBytes = 16 * 1024 * 1024;
} // namespace

//==============================================================================
GraphEditorPanel::GraphEditorPanel (ProcessorGraph& graphToShow)
    : graph (graphToShow)
{
    // Both registrations are needed: the listener hears of a clear before it happens, while the
    // change message comes after an edit.
    graph.addListener (this);
    graph.graph.addChangeListener (this);
    setOpaque (true);

    // The setting is read at each call, and null tells the caller that there is no window. The
    // lambda captures this panel, so it must not stay in the graph after the panel is gone.
    graph.windowCreator = [this] (NodePtr node, ModuleWindow::Type type) -> ModuleWindow* {
        if (graph.getGuiConfig().enableModuleWindows)
            return getOrCreateWindowFor (node, type);
        return nullptr;
    };
}

GraphEditorPanel::~GraphEditorPanel()
{
    // The ways back into the panel are cut before its children go, so no graph callback can reach
    // boxes or cables that are being deleted.
    graph.windowCreator = nullptr;
    graph.removeListener (this);
    graph.graph.removeChangeListener (this);
    draggingConnector = nullptr;
    connectors.clear();
    nodes.clear();
    activeModuleWindows.clear();
    menu = nullptr;
}

void GraphEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void GraphEditorPanel::resized()
{
    updateComponents();
}

void GraphEditorPanel::mouseDown (const juce::MouseEvent& e)
{
    // Ctrl-click opens the menu as well, on platforms where isPopupMenu() reports just the right
    // button. The click position travels along, since a module picked from the menu is placed
    // there.
    if ((e.mods.isPopupMenu() || e.mods.isCtrlDown()) && graph.getGuiConfig().enableGraphMenu)
        showPopupMenu (e.position.toInt());
}

void GraphEditorPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateComponents();

    // Windows are matched by node pointer, not by ID, so a new node that takes over an old ID does
    // not keep the old node's window open. Counting down keeps the remaining indices valid after a
    // removal.
    for (int i = activeModuleWindows.size(); --i >= 0;)
        if (! graph.graph.getNodes().contains (activeModuleWindows.getUnchecked (i)->getNode().get()))
            activeModuleWindows.remove (i);
}

void GraphEditorPanel::graphIsAboutToBeCleared()
{
    // The windows go while their nodes are still in the graph. The change message would come too
    // late, with editors left open on removed modules.
    activeModuleWindows.clear();
}

// Brings the view in line with the graph and may be called at any time; with nothing changed it
// adds and removes nothing. The order matters: stale parts go first, then boxes update before
// cables and new boxes come before new cables, because a cable takes its end points from the pins
// of its boxes.
void GraphEditorPanel::updateComponents()
{
    for (int i = nodes.size(); --i >= 0;)
        if (graph.graph.getNodeForId (nodes.getUnchecked (i)->pluginID) == nullptr)
            nodes.remove (i);

    for (int i = connectors.size(); --i >= 0;)
        if (! graph.graph.isConnected (connectors.getUnchecked (i)->connection))
            connectors.remove (i);

    for (auto* box : nodes)
        box->update();

    for (auto* cable : connectors)
        cable->update();

    for (auto* node : graph.graph.getNodes())
    {
        if (getComponentForPlugin (node->nodeID) == nullptr)
        {
            auto* box = nodes.add (new PluginComponent (*this, node->nodeID));
            addAndMakeVisible (box);
            // Builds the pins and the position now, so that cables created below find their ends.
            box->update();
        }
    }

    for (const auto& c : graph.graph.getConnections())
    {
        if (getComponentForConnection (c) == nullptr)
        {
            auto* cable = connectors.add (new ConnectorComponent (*this));
            addAndMakeVisible (cable);
            cable->setInput (c.source);
            cable->setOutput (c.destination);
        }
    }
}

GraphEditorPanel::PluginComponent* GraphEditorPanel::getComponentForPlugin (NodeID id) const
{
    for (auto* box : nodes)
        if (box->pluginID == id)
            return box;

    return nullptr;
}

GraphEditorPanel::ConnectorComponent* GraphEditorPanel::getComponentForConnection (const Connection& c) const
{
    for (auto* cable : connectors)
        if (cable->connection == c)
            return cable;

    return nullptr;
}

GraphEditorPanel::PinComponent* GraphEditorPanel::findPinAt (juce::Point<float> position) const
{
    // The panel position is shifted into the coordinates of each box. Over the body of a box
    // getComponentAt() returns the box itself, which the cast rejects, and outside it returns
    // null. Where pins of two boxes overlap, the box added first wins.
    for (auto* box : nodes)
    {
        // A box may hold only pins and nothing else is asked of it here.
        if (auto* pin = dynamic_cast<PinComponent*> (box->getComponentAt (position.toInt() - box->getPosition())))
            return pin;
    }

    return nullptr;
}

ModuleWindow* GraphEditorPanel::getOrCreateWindowFor (const NodePtr& node, ModuleWindow::Type type)
{
    if (node == nullptr)
        return nullptr;

    // There is at most one window per node and type: a second request returns the one already
    // open. Callers must expect null, which is the answer for a null node or a module without an
    // editor.
    for (auto* window : activeModuleWindows)
        if (window->getNode() == node && window->getType() == type)
            return window;

    auto* module = node->getProcessor();

    if (module == nullptr || ! module->hasEditor())
        return nullptr;

    return activeModuleWindows.add (new ModuleWindow (node, type, activeModuleWindows));
}

bool GraphEditorPanel::closeAnyOpenModuleWindows()
{
    const auto wasEmpty = activeModuleWindows.isEmpty();
    activeModuleWindows.clear();
    return ! wasEmpty;
}

void GraphEditorPanel::showPopupMenu (juce::Point<int> position)
{
    juce::PopupMenu::dismissAllActiveMenus();
    menu = std::make_unique<juce::PopupMenu>();

    if (findParentComponentOfClass<GraphEditor>() == nullptr)
        return;

    addPluginsToMenu (*menu);

    // The menu returns at once and reports later, when the panel may have been deleted or taken
    // out of its editor; both are checked again before anything is created.
    menu->showMenuAsync ({}, [safeThis = juce::Component::SafePointer<GraphEditorPanel> (this), position] (int result) {
        if (safeThis != nullptr && safeThis->findParentComponentOfClass<GraphEditor>() != nullptr)
            safeThis->createModuleForMenuItem (result, position);
    });
}

void GraphEditorPanel::addPluginsToMenu (juce::PopupMenu& m)
{
    menuModuleKeys.clear();
    // IDs start at 1 because JUCE reports 0 for a menu dismissed without a choice. Item n stands
    // for menuModuleKeys[n - 1].
    int itemId = 1;

    // The factory's keys are not the item positions (they skip numbers): each item remembers its key.
    for (const auto& entry : graph.getFactory().getNamedKeys())
    {
        menuModuleKeys.push_back (entry.key);
        m.addItem (itemId++, entry.name, true, false);
    }
}

void GraphEditorPanel::createModuleForMenuItem (int itemId, juce::Point<int> position)
{
    // Rejects the 0 of a dismissed menu and, before the divisions below, an empty panel.
    if (itemId < 1 || itemId > (int) menuModuleKeys.size() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Positions are stored as fractions of the panel, so the layout follows its size: a click at x
    // = 150 in a panel 600 wide is stored as 0.25.
    graph.createModule (menuModuleKeys[(size_t) itemId - 1], position.x / (double) getWidth(),
                        position.y / (double) getHeight());
}

// Starts a drag with one end fixed and the other unset. The component that received the mouse
// press decides what is dragged: a cable is lifted out of the view, while a pin gets a new cable.
void GraphEditorPanel::beginConnectorDrag (NodeAndChannel source, NodeAndChannel destination, const juce::MouseEvent& e)
{
    auto* picked = dynamic_cast<ConnectorComponent*> (e.originalComponent);
    const auto index = connectors.indexOf (picked);

    if (index >= 0)
    {
        // Passing false takes the cable out of the list without deleting it: its own mouseDrag()
        // is still running and it receives the rest of the gesture. Outside the list,
        // updateComponents() leaves it alone although its connection is no longer in the graph.
        connectors.remove (index, false);
        draggingConnector.reset (picked);
    }
    else
    {
        draggingConnector = std::make_unique<ConnectorComponent> (*this);
    }

    draggingConnector->setInput (source);
    draggingConnector->setOutput (destination);

    addAndMakeVisible (draggingConnector.get());
    draggingConnector->toFront (false);

    // Puts the loose end under the mouse at once instead of at the next movement.
    dragConnector (e);
}

void GraphEditorPanel::dragConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    draggingConnector->setTooltip ({});
    auto position = e.getEventRelativeTo (this).position;

    if (auto* pin = findPinAt (position))
    {
        // The pin is tried on a copy. The cable's own connection stays half open, so its end comes
        // free again when the mouse leaves the pin.
        auto connection = draggingConnector->connection;

        // A source must be an output pin and a destination an input pin. Over the wrong kind the
        // copy keeps its unset end, and canConnect() refuses it.
        if (isUnset (connection.source) && ! pin->isInput)
            connection.source = pin->pin;
        else if (isUnset (connection.destination) && pin->isInput)
            connection.destination = pin->pin;

        if (graph.graph.canConnect (connection))
        {
            // Snaps the loose end to the centre of the pin. Pin bounds are relative to the box, so
            // the box position is added to get panel coordinates.
            position = (pin->getParentComponent()->getPosition() + pin->getBounds().getCentre()).toFloat();
            draggingConnector->setTooltip (pin->getTooltip());
        }
    }

    if (isUnset (draggingConnector->connection.source))
        draggingConnector->dragStart (position);
    else
        draggingConnector->dragEnd (position);
}

void GraphEditorPanel::endDraggingConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    draggingConnector->setTooltip ({});
    // Position and connection are taken before the cable is deleted below. When the drag began on
    // a cable, that cable is also the component the event belongs to, and its mouseUp() is still
    // running.
    const auto position = e.getEventRelativeTo (this).position;
    auto connection = draggingConnector->connection;
    draggingConnector = nullptr;

    // A drop away from any pin adds nothing. For a cable lifted from an existing connection that
    // amounts to disconnecting it, as its mouseDrag() has already removed the connection.
    if (auto* pin = findPinAt (position))
    {
        if (isUnset (connection.source))
        {
            if (pin->isInput)
                return;
            connection.source = pin->pin;
        }
        else
        {
            if (! pin->isInput)
                return;
            connection.destination = pin->pin;
        }

        // The dragged cable is gone by now; for an accepted connection updateComponents() creates
        // a fresh one when the change message arrives.
        graph.addConnection (connection); // a refused connection simply gets no cable
    }
}

//==============================================================================
GraphEditorPanel::PinComponent::PinComponent (GraphEditorPanel& owner, NodeAndChannel pinToShow, bool input)
    : panel (owner), graph (owner.graph), pin (pinToShow), isInput (input)
{
    if (auto node = graph.graph.getNodeForId (pin.nodeID))
    {
        auto& module = *node->getProcessor();
        juce::String tip;

        if (pin.isMIDI())
        {
            tip = isInput ? "MIDI Input" : "MIDI Output";
        }
        else
        {
            // Besides returning the channel within its bus, the call writes busIdx, which paint()
            // uses for the colour. With two stereo inputs, absolute channel 3 becomes bus 1,
            // channel 1.
            const auto channel = module.getOffsetInBusBufferForAbsoluteChannelIndex (isInput, pin.channelIndex, busIdx);

            if (auto* bus = module.getBus (isInput, busIdx))
                tip = bus->getName() + ": "
                      + juce::AudioChannelSet::getAbbreviatedChannelTypeName (bus->getCurrentLayout().getTypeOfChannel (channel));
            else
                tip = (isInput ? "Main Input: " : "Main Output: ") + juce::String (pin.channelIndex + 1);
        }

        setTooltip (tip);
    }

    setSize (size, size);
}

void GraphEditorPanel::PinComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    juce::Path p;
    p.addEllipse (w * 0.25f, h * 0.25f, w * 0.5f, h * 0.5f);
    // The stub points towards the box: down from an input pin at the top edge, up from an output
    // pin at the bottom edge.
    p.addRectangle (w * 0.4f, isInput ? 0.5f * h : 0.0f, w * 0.2f, h * 0.5f);

    const auto colour = pin.isMIDI() ? juce::Colours::red : juce::Colours::green;
    // Each further bus turns the hue by a fifth of the circle, so bus 5 has the colour of bus 0
    // again.
    g.setColour (colour.withRotatedHue ((float) busIdx / 5.0f));
    g.fillPath (p);
}

void GraphEditorPanel::PinComponent::mouseDown (const juce::MouseEvent& e)
{
    // The pressed pin is the fixed end. The cable exists from the press on, but a plain click adds
    // no connection: it is dropped on the same pin, which endDraggingConnector() rejects as the
    // wrong kind for the loose end.
    panel.beginConnectorDrag (isInput ? unsetEnd : pin, isInput ? pin : unsetEnd, e);
}

void GraphEditorPanel::PinComponent::mouseDrag (const juce::MouseEvent& e)
{
    panel.dragConnector (e);
}

void GraphEditorPanel::PinComponent::mouseUp (const juce::MouseEvent& e)
{
    panel.endDraggingConnector (e);
}

//==============================================================================
GraphEditorPanel::PluginComponent::PluginComponent (GraphEditorPanel& owner, NodeID id)
    : panel (owner), graph (owner.graph), pluginID (id)
{
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 3, { 0, 1 }));
    setComponentEffect (&shadow);

    if (auto node = graph.graph.getNodeForId (pluginID))
    {
        bypassParameter = node->getProcessor()->getBypassParameter();

        if (bypassParameter != nullptr)
        {
            // The parameter belongs to the module, and the box stays until the change message
            // after the node's removal. Holding the node keeps the parameter alive until the
            // destructor has taken the listener off.
            listenedNode = node;
            bypassParameter->addListener (this);
        }
    }

    // A provisional size, until update() has measured the name and counted the pins.
    setSize (150, 60);
}

GraphEditorPanel::PluginComponent::~PluginComponent()
{
    // The listener goes before the pending update is cancelled; the other way round, a parameter
    // change on another thread could post a new update in between.
    if (bypassParameter != nullptr)
        bypassParameter->removeListener (this);

    cancelPendingUpdate();
    setComponentEffect (nullptr);
}

GraphEditorPanel::NodePtr GraphEditorPanel::PluginComponent::getNode() const
{
    return graph.graph.getNodeForId (pluginID);
}

bool GraphEditorPanel::PluginComponent::isPopupClick (const juce::MouseEvent& e) const
{
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

void GraphEditorPanel::PluginComponent::mouseDown (const juce::MouseEvent& e)
{
    // The corner is kept in screen coordinates as the base for the whole drag. The box itself
    // moves with the mouse, so its current position could not serve.
    originalPos = localPointToGlobal (juce::Point<int>());
    toFront (true);

    if (isPopupClick (e) && graph.getGuiConfig().enableNodeMenu)
        showPopupMenu();
}

void GraphEditorPanel::PluginComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
        return;

    auto* parent = getParentComponent();

    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;

    // Turns the dragged corner into the centre as a fraction of the panel, the form update() reads
    // back. A 150 x 60 box with its corner at (225, 160) has its centre at (300, 190), which is
    // stored as (0.5, 0.5) in a 600 x 380 panel.
    auto pos = parent->getLocalPoint (nullptr, originalPos + e.getOffsetFromDragStart());
    pos += getLocalBounds().getCentre();

    graph.setNodePosition (pluginID, { pos.x / (double) parent->getWidth(), pos.y / (double) parent->getHeight() });
    // Moves the box and its cables during the drag, without waiting for the change message that
    // mouseUp() sends at the end.
    panel.updateComponents();
}

void GraphEditorPanel::PluginComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
    {
        graph.graph.sendChangeMessage();
    }
    else if (e.getNumberOfClicks() == 2 && graph.getGuiConfig().enableModuleWindows)
    {
        if (auto node = getNode())
            if (auto* window = panel.getOrCreateWindowFor (node, ModuleWindow::Normal))
                window->toFront (true);
    }
}

bool GraphEditorPanel::PluginComponent::hitTest (int x, int y)
{
    // JUCE asks the box before it looks at its children, so pin areas must count as hits or
    // neither clicks nor findPinAt() would reach the pins. The gaps between pins do not count and
    // let the mouse through to what lies behind.
    for (auto* child : getChildren())
        if (child->getBounds().contains (x, y))
            return true;

    return x > 2 && x < getWidth() - 6 && y >= pinSize && y < getHeight() - pinSize;
}

bool GraphEditorPanel::PluginComponent::isBypassed() const
{
    // A module's own bypass parameter takes precedence over the node's flag, and any value other
    // than 0 counts as bypassed.
    if (bypassParameter != nullptr)
        return ! juce::approximatelyEqual (bypassParameter->getValue(), 0.0f);

    if (auto node = getNode())
        return node->isBypassed();

    return false;
}

void GraphEditorPanel::PluginComponent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced (4, pinSize);

    auto boxColour = findColour (juce::TextEditor::backgroundColourId);

    if (isBypassed())
        boxColour = boxColour.brighter (0.4f);

    g.setColour (boxColour);
    g.fillRect (area.toFloat());

    g.setColour (findColour (juce::TextEditor::textColourId));
    g.setFont (font);
    g.drawFittedText (getName(), area, juce::Justification::centred, 2);
}

void GraphEditorPanel::PluginComponent::resized()
{
    auto node = getNode();

    if (node == nullptr)
        return;

    auto& module = *node->getProcessor();

    for (auto* pin : pins)
    {
        const auto isInput = pin->isInput;
        auto channelIndex = pin->pin.channelIndex;
        int busIdx = 0;
        channelIndex = module.getOffsetInBusBufferForAbsoluteChannelIndex (isInput, channelIndex, busIdx);

        const auto total = isInput ? numIns : numOuts;
        // The channel index of a MIDI pin is a marker, not a position, so the pin takes the last
        // place, which update() has included in the total.
        const auto index = pin->pin.isMIDI() ? (total - 1) : pin->pin.channelIndex;

        // Every bus after the first adds half a space, which sets the buses apart. Two stereo
        // inputs plus MIDI give 5 + 0.5 = 5.5 spaces; in a box 130 wide the divisor of 6.5 makes a
        // space 20 pixels, so the four audio pins are centred near 20, 40, 70 and 90.
        const auto totalSpaces = (float) total + (float) juce::jmax (0, module.getBusCount (isInput) - 1) * 0.5f;
        const auto indexPos = (float) index + (float) busIdx * 0.5f;

        pin->setBounds (proportionOfWidth ((1.0f + indexPos) / (totalSpaces + 1.0f)) - pinSize / 2,
                        isInput ? 0 : (getHeight() - pinSize), pinSize, pinSize);
    }
}

juce::Point<float> GraphEditorPanel::PluginComponent::getPinPos (int channel, bool isInput) const
{
    // MIDI pins are found in the same way, by their marker index. The result is in panel
    // coordinates, and (0, 0) when the box has no such pin.
    for (auto* pin : pins)
        if (pin->pin.channelIndex == channel && pin->isInput == isInput)
            return getPosition().toFloat() + pin->getBounds().getCentre().toFloat();

    return {};
}

void GraphEditorPanel::PluginComponent::update()
{
    auto node = getNode();

    if (node == nullptr)
        return;

    auto& module = *node->getProcessor();

    numIns = module.getTotalNumInputChannels() + (module.acceptsMidi() ? 1 : 0);
    numOuts = module.getTotalNumOutputChannels() + (module.producesMidi() ? 1 : 0);

    const auto name = module.getName();
    const auto textWidth = font.getStringWidth (name);

    // Leaves 20 pixels per pin and a margin around the name. Five inputs, two outputs and a name
    // 90 pixels wide give max(100, 120, 106) = 120. A name over 300 pixels stops widening the box
    // at 316 and gets a taller one, where paint() can use two lines.
    const auto w = juce::jmax (100, 20 * (juce::jmax (numIns, numOuts) + 1), juce::jmin (textWidth, 300) + 16);
    const auto h = textWidth > 300 ? 100 : 60;
    setSize (w, h);
    setName (name);

    const auto position = graph.getNodePosition (pluginID);
    // The size must be set first, as the corner is worked out from the centre and the size.
    setCentreRelative ((float) position.x, (float) position.y);

    // numIns and numOuts are the current counts, numInputs and numOutputs those the pins were
    // built for. Rebuilding without this check would delete a pin in the middle of a drag that
    // started on it, since graph changes lead here too.
    if (numIns != numInputs || numOuts != numOutputs)
    {
        numInputs = numIns;
        numOutputs = numOuts;

        pins.clear();

        for (int i = 0; i < module.getTotalNumInputChannels(); ++i)
            addAndMakeVisible (pins.add (new PinComponent (panel, { pluginID, i }, true)));

        if (module.acceptsMidi())
            addAndMakeVisible (pins.add (new PinComponent (panel, { pluginID, juce::AudioProcessorGraph::midiChannelIndex }, true)));

        for (int i = 0; i < module.getTotalNumOutputChannels(); ++i)
            addAndMakeVisible (pins.add (new PinComponent (panel, { pluginID, i }, false)));

        if (module.producesMidi())
            addAndMakeVisible (pins.add (new PinComponent (panel, { pluginID, juce::AudioProcessorGraph::midiChannelIndex }, false)));

        // setSize() above ran before these pins existed, and it does nothing when the size stays
        // the same, so the new pins are placed here.
        resized();
    }
}

void GraphEditorPanel::PluginComponent::showPopupMenu()
{
    juce::PopupMenu::dismissAllActiveMenus();
    menu = std::make_unique<juce::PopupMenu>();

    menu->addItem (deleteItem, "Delete this filter");
    menu->addItem (disconnectItem, "Disconnect all pins");
    menu->addItem (toggleBypassItem, "Toggle Bypass");
    menu->addSeparator();

    if (auto node = getNode(); node != nullptr && node->getProcessor()->hasEditor())
        menu->addItem (showGuiItem, "Show GUI");

    menu->addItem (showProgramsItem, "Show all programs");
    menu->addItem (showParametersItem, "Show all parameters");
    menu->addItem (showDebugLogItem, "Show debug log");
    menu->addSeparator();
    menu->addItem (testStateItem, "Test state save/load");
    menu->addSeparator();
    menu->addItem (saveStateItem, "Save plugin state");
    menu->addItem (loadStateItem, "Load plugin state");

    // The box may be deleted while its menu is open; the weak reference is then null and the
    // choice is dropped.
    menu->showMenuAsync ({}, [safeThis = juce::WeakReference<PluginComponent> (this)] (int result) {
        if (auto* box = safeThis.get())
            box->handleMenuResult (result);
    });
}

void GraphEditorPanel::PluginComponent::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        // The box is not deleted within this call: it goes later, when the change message makes
        // the panel update.
        case deleteItem:         graph.removeNode (pluginID); break;
        case disconnectItem:     graph.disconnectNode (pluginID); break;
        case toggleBypassItem:   toggleBypass(); break;
        case showGuiItem:        showWindow (ModuleWindow::Normal); break;
        case showProgramsItem:   showWindow (ModuleWindow::Programs); break;
        case showParametersItem: showWindow (ModuleWindow::Generic); break;
        case showDebugLogItem:   showWindow (ModuleWindow::Debug); break;

        // Hands the module the state it has just written, which runs both directions without a
        // file.
        case testStateItem:
            if (auto node = getNode())
            {
                juce::MemoryBlock state;
                node->getProcessor()->getStateInformation (state);
                node->getProcessor()->setStateInformation (state.getData(), (int) state.getSize());
            }
            break;

        case saveStateItem: savePluginState(); break;
        case loadStateItem: loadPluginState(); break;
        default: break;
    }
}

void GraphEditorPanel::PluginComponent::toggleBypass()
{
    auto node = getNode();

    if (node == nullptr)
        return;

    // Worked out before either write below, because setting the parameter changes what
    // isBypassed() returns.
    const auto newState = ! isBypassed();

    if (bypassParameter != nullptr)
        bypassParameter->setValueNotifyingHost (newState ? 1.0f : 0.0f);

    // Set in both cases: without a bypass parameter this flag is what isBypassed() reads.
    node->setBypassed (newState);
    repaint();
}

void GraphEditorPanel::PluginComponent::showWindow (ModuleWindow::Type type)
{
    if (auto node = getNode())
        if (auto* window = panel.getOrCreateWindowFor (node, type))
            window->toFront (true);
}

void GraphEditorPanel::PluginComponent::parameterValueChanged (int, float)
{
    triggerAsyncUpdate(); // any thread: the repaint waits for the message thread
}

void GraphEditorPanel::PluginComponent::savePluginState()
{
    // The dialog is asynchronous and ends with its chooser, so the chooser is a member and not a
    // local.
    fileChooser = std::make_unique<juce::FileChooser> ("Save plugin state");

    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis = juce::WeakReference<PluginComponent> (this)] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  auto* box = safeThis.get();

                                  // A cancelled dialog yields an empty File and ends here without
                                  // a message.
                                  if (box == nullptr || file == juce::File())
                                      return;

                                  if (const auto saved = box->savePluginStateTo (file); saved.failed())
                                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Plugin state not saved",
                                                                              saved.getErrorMessage());
                              });
}

juce::Result GraphEditorPanel::PluginComponent::savePluginStateTo (const juce::File& file)
{
    auto node = getNode();

    if (node == nullptr)
        return juce::Result::fail ("the module is gone");

    // The whole state is in memory before the file is touched. Failures go back to the caller,
    // which shows them in an alert.
    juce::MemoryBlock state;
    node->getProcessor()->getStateInformation (state);
    return kx::replaceFileAtomically (file, state);
}

void GraphEditorPanel::PluginComponent::loadPluginState()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Load plugin state");

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis = juce::WeakReference<PluginComponent> (this)] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();

                                  if (auto* box = safeThis.get(); box != nullptr && file != juce::File())
                                      box->loadPluginStateFrom (file);
                              });
}

void GraphEditorPanel::PluginComponent::loadPluginStateFrom (const juce::File& file)
{
    auto node = getNode();

    if (node == nullptr)
        return;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return;

    // Checked before any reading: exactly 16 MiB still passes, one byte more is logged and
    // refused. The limit also keeps the size within the int that setStateInformation() takes.
    if (stream.getTotalLength() > maxModuleStateFileBytes)
    {
        juce::Logger::writeToLog ("Module state file too large, not loaded: " + file.getFullPathName());
        return;
    }

    juce::MemoryBlock state;
    stream.readIntoMemoryBlock (state);

    // The module's own state reader, the one a host's saved state reaches it through.
    node->getProcessor()->setStateInformation (state.getData(), (int) state.getSize());
}

//==============================================================================
GraphEditorPanel::ConnectorComponent::ConnectorComponent (GraphEditorPanel& owner)
    : panel (owner), graph (owner.graph)
{
    // Keeps cables above the boxes even after a click has brought a box to the front; hitTest()
    // therefore has to leave the pins free.
    setAlwaysOnTop (true);
}

void GraphEditorPanel::ConnectorComponent::setInput (NodeAndChannel newSource)
{
    if (connection.source != newSource)
    {
        connection.source = newSource;
        update();
    }
}

void GraphEditorPanel::ConnectorComponent::setOutput (NodeAndChannel newDestination)
{
    if (connection.destination != newDestination)
    {
        connection.destination = newDestination;
        update();
    }
}

void GraphEditorPanel::ConnectorComponent::dragStart (juce::Point<float> position)
{
    lastInputPos = position;
    resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::dragEnd (juce::Point<float> position)
{
    lastOutputPos = position;
    resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::update()
{
    juce::Point<float> start, end;
    getPoints (start, end);

    // The remembered ends are those of the last layout, so a cable whose boxes have not moved
    // costs no new path.
    if (lastInputPos != start || lastOutputPos != end)
        resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::resizeToFit()
{
    juce::Point<float> start, end;
    getPoints (start, end);

    // The two ends may be any opposite corners. The margin of 4 pixels holds half of the 8-pixel
    // hit stroke: ends at (100, 60) and (180, 200) give an area of 88 x 148 at (96, 56).
    const auto newBounds = juce::Rectangle<float> (start, end).expanded (4.0f).getSmallestIntegerContainer();

    // Setting equal bounds would not call resized(), yet the path may have to change: the ends can
    // move to the other two corners of the same rectangle.
    if (newBounds != getBounds())
        setBounds (newBounds);
    else
        resized();

    repaint();
}

void GraphEditorPanel::ConnectorComponent::getPoints (juce::Point<float>& start, juce::Point<float>& end) const
{
    // The remembered positions serve for an end without a box, such as the loose end that
    // dragStart() or dragEnd() has just placed. Where a box exists, its pin position replaces
    // them.
    start = lastInputPos;
    end = lastOutputPos;

    if (auto* source = panel.getComponentForPlugin (connection.source.nodeID))
        start = source->getPinPos (connection.source.channelIndex, false);

    if (auto* destination = panel.getComponentForPlugin (connection.destination.nodeID))
        end = destination->getPinPos (connection.destination.channelIndex, true);
}

void GraphEditorPanel::ConnectorComponent::paint (juce::Graphics& g)
{
    // Either end settles it, since the loose end of a dragged cable has channel 0 and not the MIDI
    // index.
    const auto isMidi = connection.source.isMIDI() || connection.destination.isMIDI();
    g.setColour (isMidi ? juce::Colours::red : juce::Colours::green);
    g.fillPath (linePath);
}

bool GraphEditorPanel::ConnectorComponent::hitTest (int x, int y)
{
    const auto local = juce::Point<int> (x, y).toFloat();

    if (! hitPath.contains (local))
        return false;

    juce::Point<float> start, end;
    getPoints (start, end);
    // The path is in the cable's own coordinates but the end points are in the panel's, so the
    // mouse position is converted before measuring.
    const auto inPanel = local + getPosition().toFloat();

    // Near an end the pin under it takes the click.
    return inPanel.getDistanceFrom (start) > 7.0f && inPanel.getDistanceFrom (end) > 7.0f;
}

void GraphEditorPanel::ConnectorComponent::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void GraphEditorPanel::ConnectorComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
    {
        panel.dragConnector (e);
    }
    else if (e.mouseWasDraggedSinceMouseDown())
    {
        dragging = true;
        // The connection leaves the graph as soon as the cable is lifted, which also lets it be
        // dropped back on the same pin: canConnect() refuses a connection that exists. The member
        // still holds both ends for the lines below.
        graph.removeConnection (connection);

        juce::Point<float> start, end;
        getPoints (start, end);
        const auto mouse = e.position + getPosition().toFloat();
        // The end nearer to the mouse comes loose. With ends at (100, 60) and (180, 200), a grab
        // at (120, 90) is about 36 pixels from the start and 125 from the end, so the source is
        // unset and the destination stays.
        const auto nearerStart = mouse.getDistanceFrom (start) < mouse.getDistanceFrom (end);

        panel.beginConnectorDrag (nearerStart ? unsetEnd : connection.source,
                                  nearerStart ? connection.destination : unsetEnd, e);
    }
}

void GraphEditorPanel::ConnectorComponent::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
        panel.endDraggingConnector (e); // deletes this cable
}

void GraphEditorPanel::ConnectorComponent::resized()
{
    juce::Point<float> start, end;
    getPoints (start, end);

    // Recorded in panel coordinates for update() to compare with, before both points are made
    // relative to the cable for drawing.
    lastInputPos = start;
    lastOutputPos = end;

    start -= getPosition().toFloat();
    end -= getPosition().toFloat();

    linePath.clear();
    linePath.startNewSubPath (start);
    // Each control point shares the x of its end, so the cable leaves and arrives vertically. From
    // (4, 4) to (84, 144) they are (4, 50.2) and (84, 96.4).
    linePath.cubicTo (start.x, start.y + (end.y - start.y) * 0.33f, end.x, start.y + (end.y - start.y) * 0.66f, end.x, end.y);

    // The wide outline for mouse hits must be made first, from the bare curve: the next line
    // replaces the curve in linePath with its own 2.5-pixel outline.
    juce::PathStrokeType (8.0f).createStrokedPath (hitPath, linePath);
    juce::PathStrokeType (2.5f).createStrokedPath (linePath, linePath);

    constexpr float arrowWidth = 5.0f, arrowLength = 4.0f;
    juce::Path arrow;
    arrow.addTriangle (-arrowLength, arrowWidth, -arrowLength, -arrowWidth, arrowLength, 0.0f);
    // The triangle points along +x around the origin. It is turned to the direction from start to
    // end, a quarter turn for a cable running straight down, and moved to the midpoint, which the
    // curve passes closely.
    arrow.applyTransform (juce::AffineTransform()
                              .rotated (juce::MathConstants<float>::halfPi - std::atan2 (end.x - start.x, end.y - start.y))
                              .translated ((start + end) * 0.5f));

    linePath.addPath (arrow);
    // Arrow and line overlap; with the even-odd rule the shared area could be left unfilled.
    linePath.setUsingNonZeroWinding (true);
}
} // namespace Nimbleworks
