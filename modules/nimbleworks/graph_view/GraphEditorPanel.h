#pragma once

#include "nimbleworks/graph/ModuleWindow.h"
#include "nimbleworks/graph/ProcessorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace Nimbleworks
{
/** The developer's view of a processor graph: each node a box with its input pins along the top
    and its output pins along the bottom, each connection a curved cable with an arrowhead.

    Boxes are dragged to new places (stored in the node as proportions of the panel's size),
    cables are drawn from pin to pin and picked up by either end, modules are created from the
    panel's menu (inside a GraphEditor only) and each box has a menu of its own. The graph's
    GuiConfig decides which menus and module windows the view offers. Message thread only. */
class GraphEditorPanel : public juce::Component,
                         public juce::ChangeListener,
                         public ProcessorGraph::Listener
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using NodeAndChannel = juce::AudioProcessorGraph::NodeAndChannel;
    using Connection = juce::AudioProcessorGraph::Connection;
    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;

    class PinComponent;
    class PluginComponent;
    class ConnectorComponent;

    explicit GraphEditorPanel (ProcessorGraph& graph);
    ~GraphEditorPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void graphIsAboutToBeCleared() override;

    /** Brings boxes and cables in line with the graph. */
    void updateComponents();

    PluginComponent* getComponentForPlugin (NodeID) const;
    ConnectorComponent* getComponentForConnection (const Connection&) const;
    PinComponent* findPinAt (juce::Point<float> positionInPanel) const;

    /** The node's open window of `type`, or a new one; null for a module without an editor. */
    ModuleWindow* getOrCreateWindowFor (const NodePtr& node, ModuleWindow::Type type);
    bool closeAnyOpenModuleWindows();
    const juce::OwnedArray<ModuleWindow>& getOpenWindows() const noexcept { return activeModuleWindows; }

    void showPopupMenu (juce::Point<int> position);

    /** The menu of the last showPopupMenu(): empty when the panel was not inside a GraphEditor. */
    const juce::PopupMenu* getCurrentMenu() const noexcept { return menu.get(); }

    /** One item per module of the graph's factory, ids 1, 2, ... in the factory's order. */
    void addPluginsToMenu (juce::PopupMenu&);

    /** Creates the module of a chosen panel-menu item with its centre at `position`; the item
        ids are those of the last addPluginsToMenu(). Nothing for an id without a module. */
    void createModuleForMenuItem (int itemId, juce::Point<int> position);

    void beginConnectorDrag (NodeAndChannel source, NodeAndChannel destination, const juce::MouseEvent&);
    void dragConnector (const juce::MouseEvent&);
    void endDraggingConnector (const juce::MouseEvent&);

    const juce::OwnedArray<PluginComponent>& getBoxes() const noexcept { return nodes; }
    const juce::OwnedArray<ConnectorComponent>& getCables() const noexcept { return connectors; }
    ConnectorComponent* getDraggedCable() const noexcept { return draggingConnector.get(); }

    ProcessorGraph& graph;

private:
    juce::OwnedArray<PluginComponent> nodes;
    juce::OwnedArray<ConnectorComponent> connectors;
    std::unique_ptr<ConnectorComponent> draggingConnector;
    std::unique_ptr<juce::PopupMenu> menu;
    juce::OwnedArray<ModuleWindow> activeModuleWindows;
    std::vector<int> menuModuleKeys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphEditorPanel)
};

//==============================================================================
/** A pin of a box: one channel of the node, or its MIDI input or output. */
class GraphEditorPanel::PinComponent : public juce::Component,
                                       public juce::SettableTooltipClient
{
public:
    PinComponent (GraphEditorPanel& panel, NodeAndChannel pin, bool isInput);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int size = 16;

    GraphEditorPanel& panel;
    ProcessorGraph& graph;
    const NodeAndChannel pin;
    const bool isInput;
    int busIdx = 0;
};

//==============================================================================
/** The box of one node. Listens to its module's bypass parameter, if it has one, to repaint. */
class GraphEditorPanel::PluginComponent : public juce::Component,
                                          private juce::AudioProcessorParameter::Listener,
                                          private juce::AsyncUpdater
{
public:
    PluginComponent (GraphEditorPanel& panel, NodeID node);
    ~PluginComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Size, place, name and pins from the node. */
    void update();

    /** The centre of the pin of `channel` on the given side, in panel coordinates; (0, 0) without one. */
    juce::Point<float> getPinPos (int channel, bool isInput) const;

    /** Box menu item ids. */
    enum MenuItem
    {
        deleteItem = 1, disconnectItem, toggleBypassItem, showGuiItem, showProgramsItem, showParametersItem,
        showDebugLogItem, testStateItem, saveStateItem, loadStateItem
    };

    void showPopupMenu();
    void handleMenuResult (int itemId);

    void savePluginState();
    void loadPluginState();

    /** Writes the module's state to the file whole, or fails saying why (what the menu's Save
        tells) and leaves the file as it was. */
    juce::Result savePluginStateTo (const juce::File&);

    /** Hands the file's whole contents to the module's state reader, when the node still exists
        and the file opens and is of a plausible size for a module's state. */
    void loadPluginStateFrom (const juce::File&);

    bool isBypassed() const;
    NodePtr getNode() const;

    int getNumIns() const noexcept { return numIns; }
    int getNumOuts() const noexcept { return numOuts; }
    const juce::OwnedArray<PinComponent>& getPins() const noexcept { return pins; }

    static constexpr int pinSize = PinComponent::size;

    GraphEditorPanel& panel;
    ProcessorGraph& graph;
    const NodeID pluginID;

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override { repaint(); }
    void toggleBypass();
    void showWindow (ModuleWindow::Type);
    bool isPopupClick (const juce::MouseEvent&) const;

    juce::OwnedArray<PinComponent> pins;
    int numInputs = 0, numOutputs = 0;
    int numIns = 0, numOuts = 0;
    juce::Point<int> originalPos;
    juce::Font font { 13.0f, juce::Font::bold };
    juce::DropShadowEffect shadow;
    std::unique_ptr<juce::PopupMenu> menu;
    std::unique_ptr<juce::FileChooser> fileChooser;
    NodePtr listenedNode; // keeps the module whose bypass parameter this box listens to alive
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginComponent)
};

//==============================================================================
/** A cable from an output pin to an input pin; the dragged cable has one end unset. */
class GraphEditorPanel::ConnectorComponent : public juce::Component,
                                             public juce::SettableTooltipClient
{
public:
    explicit ConnectorComponent (GraphEditorPanel& panel);

    void setInput (NodeAndChannel newSource);
    void setOutput (NodeAndChannel newDestination);

    /** Moves the loose start or end to a point in panel coordinates. */
    void dragStart (juce::Point<float>);
    void dragEnd (juce::Point<float>);

    void update();
    void resizeToFit();
    void getPoints (juce::Point<float>& start, juce::Point<float>& end) const;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    const juce::Path& getDrawnPath() const noexcept { return linePath; }
    const juce::Path& getHitPath() const noexcept { return hitPath; }

    GraphEditorPanel& panel;
    ProcessorGraph& graph;
    Connection connection { { {}, 0 }, { {}, 0 } };

private:
    juce::Point<float> lastInputPos, lastOutputPos;
    juce::Path linePath, hitPath;
    bool dragging = false;
};
} // namespace Nimbleworks
