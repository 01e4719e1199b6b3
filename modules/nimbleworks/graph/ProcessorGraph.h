#pragma once

#include "ModuleFactory.h"
#include "ModuleWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Nimbleworks
{
/** Wraps the JUCE processor graph that holds the sound modules: creates nodes from module keys
    through a ModuleFactory, keeps per-node properties, tells listeners about every node and
    connection it adds or removes, and writes and reads the whole graph as "FILTERGRAPH" XML.

    Runs on the message thread only (construction, channel changes, state save and load); the
    owner processes audio through `graph` directly. */
class ProcessorGraph
{
public:
    using Node = juce::AudioProcessorGraph::Node;
    using NodePtr = juce::ReferenceCountedObjectPtr<Node>;
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using Connection = juce::AudioProcessorGraph::Connection;

    /** Flags read only by the developer graph view. */
    struct GuiConfig
    {
        bool enableGraphMenu = false;
        bool enableNodeMenu = true;
        bool enableModuleWindows = true;
    };

    /** Returns the node's module window of the given type (opening it if needed), or null. */
    using WindowCreator = std::function<ModuleWindow* (NodePtr, ModuleWindow::Type)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void nodeAdded (NodeID) {}
        virtual void nodeRemoved (NodeID) {}
        virtual void connectionAdded (const Connection&) {}
        virtual void connectionRemoved (const Connection&) {}
        virtual void graphIsAboutToBeCleared() = 0;
    };

    /** The factory is not owned and must outlive the graph. */
    ProcessorGraph (ModuleFactory& factory, GuiConfig config);
    ~ProcessorGraph();

    /** A new node for the module of `key`, with "x", "y" and "factoryId" set; null when the key is
        not registered. */
    NodePtr createModule (int key, double x, double y);

    void setNodePosition (NodeID, juce::Point<double>) const;
    juce::Point<double> getNodePosition (NodeID) const;

    using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

    /** With UpdateKind::async a series of edits is rendered only once, by the next synchronous
        edit (or later on the message thread): no block plays the edits half done. */
    bool addConnection (const Connection&, UpdateKind = UpdateKind::sync);
    bool removeConnection (const Connection&, UpdateKind = UpdateKind::sync);
    void removeNode (NodeID);
    void removeNode (Node*);
    void disconnectNode (NodeID);
    void disconnectNode (Node*);
    void clear();

    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Rebuilds every node and connection from a "FILTERGRAPH" element; ignores any other tag. */
    void restoreFromXml (const juce::XmlElement&);

    void addListener (Listener*);
    void removeListener (Listener*);

    const GuiConfig& getGuiConfig() const noexcept { return guiConfig; }
    const ModuleFactory& getFactory() const noexcept { return factory; }

    WindowCreator windowCreator;
    juce::AudioProcessorGraph graph;

    // XML vocabulary of the saved graph.
    static const juce::String xPosId, yPosId, factoryId, nodeId, valueTag, nameTag, typeTag, boolValue,
        intValue, floatValue, stringValue, stateAttrName, propertyAttrName, connectionAttrName,
        srcFilterAttrName, srcChannelAttrName, dstFilterAttrName, dstChannelAttrName, layoutAttrName,
        filterAttrName, inputsAttrName, outputsAttrName, busAttrName, indexAttrName, disabledAttrValue,
        graphAttrName;

private:
    std::unique_ptr<juce::XmlElement> createNodeXml (const Node&) const;
    NodePtr createNodeFromXml (const juce::XmlElement& filter);

    ModuleFactory& factory;
    GuiConfig guiConfig;
    juce::XmlElement restoredState { "RestoredState" };
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorGraph)
};

/** A new "INPUTS" (or "OUTPUTS") element with one "BUS" per bus of the layout; owned by the caller. */
juce::XmlElement* createBusLayoutXml (const juce::AudioProcessor::BusesLayout&, bool isInput);

/** Reads the buses of one direction from a FILTER's "LAYOUT" element into `layout`, adding or
    removing buses on the module so that their number matches what was saved. */
void readBusLayoutFromXml (juce::AudioProcessor::BusesLayout& layout, juce::AudioProcessor& module,
                           const juce::XmlElement& layoutElement, bool isInput);
} // namespace Nimbleworks
