/*
 * Edits a JUCE processor graph, tells listeners about each kind of edit, and turns the graph into
 * XML and back. What belongs to a node but not to its module, such as position, factory key and
 * window state, lives in the node's properties, which createNodeXml() writes and
 * createNodeFromXml() reads. A restore reads the connections, clears the graph, builds the nodes
 * and only then connects them. Node ids are saved and reused, since the saved connections refer to
 * nodes by id.
 */
#include "ProcessorGraph.h"

#include "outside_values/Base64Block.h"
#include "outside_values/NumberText.h"

#include <optional>

namespace Nimbleworks
{
// These strings are the saved format: changing one makes states saved with the old text
// unreadable. The position and factory key names also serve as node property names, so the general
// property loops save and restore them.
const juce::String ProcessorGraph::xPosId = "x";
const juce::String ProcessorGraph::yPosId = "y";
const juce::String ProcessorGraph::factoryId = "factoryId";
const juce::String ProcessorGraph::nodeId = "uid";
const juce::String ProcessorGraph::valueTag = "value";
const juce::String ProcessorGraph::nameTag = "name";
const juce::String ProcessorGraph::typeTag = "type";
const juce::String ProcessorGraph::boolValue = "bool";
const juce::String ProcessorGraph::intValue = "int";
const juce::String ProcessorGraph::floatValue = "float";
const juce::String ProcessorGraph::stringValue = "string";
const juce::String ProcessorGraph::stateAttrName = "STATE";
const juce::String ProcessorGraph::propertyAttrName = "PROPERTY";
const juce::String ProcessorGraph::connectionAttrName = "CONNECTION";
const juce::String ProcessorGraph::srcFilterAttrName = "srcFilter";
const juce::String ProcessorGraph::srcChannelAttrName = "srcChannel";
const juce::String ProcessorGraph::dstFilterAttrName = "dstFilter";
const juce::String ProcessorGraph::dstChannelAttrName = "dstChannel";
const juce::String ProcessorGraph::layoutAttrName = "LAYOUT";
const juce::String ProcessorGraph::filterAttrName = "FILTER";
const juce::String ProcessorGraph::inputsAttrName = "INPUTS";
const juce::String ProcessorGraph::outputsAttrName = "OUTPUTS";
const juce::String ProcessorGraph::busAttrName = "BUS";
const juce::String ProcessorGraph::indexAttrName = "index";
const juce::String ProcessorGraph::disabledAttrValue = "disabled";
const juce::String ProcessorGraph::graphAttrName = "FILTERGRAPH";

namespace
{
// With sync, JUCE rebuilds the graph within the call. Only addConnection() and removeConnection()
// let the caller choose another kind.
constexpr auto sync = juce::AudioProcessorGraph::UpdateKind::sync;
}

ProcessorGraph::ProcessorGraph (ModuleFactory& moduleFactory, GuiConfig config)
    : factory (moduleFactory), guiConfig (config)
{
}

ProcessorGraph::~ProcessorGraph()
{
    // Called while the nodes still exist, so that listeners can let go of whatever they hold on
    // them.
    listeners.call ([] (Listener& l) { l.graphIsAboutToBeCleared(); });
    graph.clear (sync);
}

//==============================================================================
ProcessorGraph::NodePtr ProcessorGraph::createModule (int key, double x, double y)
{
    auto module = factory.createProcessor (key);

    if (module == nullptr)
        return {};

    // The empty id lets the graph choose a free one; createNodeFromXml() passes the saved id
    // instead.
    NodePtr node = graph.addNode (std::move (module), {}, sync);

    if (node != nullptr)
    {
        node->getProcessor()->enableAllBuses();
        node->properties.set (xPosId, x);
        node->properties.set (yPosId, y);
        node->properties.set (factoryId, key);

        // Listeners are called last, so they find the position and factory key already set.
        const auto id = node->nodeID;
        listeners.call ([id] (Listener& l) { l.nodeAdded (id); });
    }

    return node;
}

void ProcessorGraph::setNodePosition (NodeID id, juce::Point<double> position) const
{
    if (auto* node = graph.getNodeForId (id))
    {
        // jlimit would turn a NaN into a bound; a position that is not a number is stored as it is.
        const auto clampUnit = [] (double v) { return std::isnan (v) ? v : juce::jlimit (0.0, 1.0, v); };
        // A position of (1.3, -0.2) is stored as (1.0, 0.0). Only this method clamps:
        // createModule() and a restore store the values as they come.
        node->properties.set (xPosId, clampUnit (position.x));
        node->properties.set (yPosId, clampUnit (position.y));
    }
}

juce::Point<double> ProcessorGraph::getNodePosition (NodeID id) const
{
    if (auto* node = graph.getNodeForId (id))
        return { (double) node->properties.getWithDefault (xPosId, 0.0),
                 (double) node->properties.getWithDefault (yPosId, 0.0) };

    // An unknown node gives (0, 0), the same as a node that has no stored position.
    return {};
}

bool ProcessorGraph::addConnection (const Connection& connection, UpdateKind updateKind)
{
    // The result says whether the graph took the connection; listeners are called in either case.
    const auto added = graph.addConnection (connection, updateKind);
    listeners.call ([&connection] (Listener& l) { l.connectionAdded (connection); });
    return added;
}

bool ProcessorGraph::removeConnection (const Connection& connection, UpdateKind updateKind)
{
    const auto removed = graph.removeConnection (connection, updateKind);
    listeners.call ([&connection] (Listener& l) { l.connectionRemoved (connection); });
    return removed;
}

void ProcessorGraph::removeNode (NodeID id)
{
    // An unknown id causes no notice.
    if (graph.getNodeForId (id) == nullptr)
        return;

    graph.removeNode (id, sync);
    // The node has already left the graph here, so a listener can use the id but can no longer
    // look the node up. JUCE drops the node's connections with it.
    listeners.call ([id] (Listener& l) { l.nodeRemoved (id); });
}

void ProcessorGraph::removeNode (Node* node)
{
    // The id is passed by value, so it stays valid even if the removal deletes the node it came
    // from.
    if (node != nullptr)
        removeNode (node->nodeID);
}

void ProcessorGraph::disconnectNode (NodeID id)
{
    if (graph.getNodeForId (id) == nullptr)
        return;

    // Taken before the change, because afterwards the graph can no longer say which connections
    // the node had.
    const auto previousConnections = graph.getConnections();
    graph.disconnectNode (id, sync);

    for (const auto& c : previousConnections)
        if (c.source.nodeID == id || c.destination.nodeID == id)
            listeners.call ([&c] (Listener& l) { l.connectionRemoved (c); });
}

void ProcessorGraph::disconnectNode (Node* node)
{
    if (node != nullptr)
        disconnectNode (node->nodeID);
}

void ProcessorGraph::clear()
{
    // One call stands for the whole clearing; nodeRemoved() and connectionRemoved() are not called
    // for the single items.
    listeners.call ([] (Listener& l) { l.graphIsAboutToBeCleared(); });
    graph.clear (sync);
}

void ProcessorGraph::addListener (Listener* listener)
{
    listeners.add (listener);
}

void ProcessorGraph::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
namespace
{
constexpr int maxSavedChannels = 64;

/** The channel set a saved layout text names, or nothing when the text is damaged. JUCE's own
    reader takes any number as a discrete channel: a large one overflows inside JUCE, and one
    in the millions asks for a set of millions of channels. */
std::optional<juce::AudioChannelSet> channelSetFromSavedText (const juce::String& text)
{
    const auto tokens = juce::StringArray::fromTokens (text, true);

    // Counted before the set is built, so a long text is refused early.
    if (tokens.size() > maxSavedChannels)
        return {};

    for (const auto& token : tokens)
    {
        if (! juce::CharacterFunctions::isDigit (token[0]))
            continue; // a speaker name; names JUCE does not know are left out of the set

        // The length is tested before the number is read, so a long run of digits cannot overflow.
        // "1" to "64" pass, while "0", "65", "007" and "1x" make the whole text invalid.
        if (! token.containsOnly ("0123456789") || token.length() > 2 || token.getIntValue() < 1 || token.getIntValue() > maxSavedChannels)
            return {};
    }

    // The text "disabled" names no speaker, so it gives an empty set, which is how JUCE expresses
    // a disabled bus.
    return juce::AudioChannelSet::fromAbbreviatedString (text);
}
/** A node property as createNodeXml writes it (void for a type it has no form for); nothing when
    the text is not a value of its type. */
std::optional<juce::var> savedPropertyValue (const juce::String& type, const juce::String& text)
{
    // Carries a failed read through as nothing, so the caller can tell it from a value of 0 or
    // false.
    const auto asVar = [] (const auto& read) { return read.has_value() ? std::optional<juce::var> (*read) : std::nullopt; };

    if (type == ProcessorGraph::intValue)
        return asVar (kx::outside::readInteger (text));
    if (type == ProcessorGraph::floatValue)
        return asVar (kx::outside::readNumber (text));
    if (type == ProcessorGraph::boolValue)
        return asVar (kx::outside::readFlag (text));
    if (type == ProcessorGraph::stringValue)
        return juce::var (text);
    // An unknown type gives a void value, not nothing, so the caller still sets a property of that
    // name.
    return juce::var();
}
} // namespace

// The caller owns the returned element; createNodeXml() hands it on to the LAYOUT element.
juce::XmlElement* createBusLayoutXml (const juce::AudioProcessor::BusesLayout& layout, bool isInput)
{
    const auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
    auto* xml = new juce::XmlElement (isInput ? ProcessorGraph::inputsAttrName : ProcessorGraph::outputsAttrName);

    for (int i = 0; i < buses.size(); ++i)
    {
        const auto& set = buses.getReference (i);
        auto* bus = xml->createNewChildElement (ProcessorGraph::busAttrName);
        // The index is written out because the reader places each bus by this number and not by
        // its order in the XML.
        bus->setAttribute (ProcessorGraph::indexAttrName, i);
        bus->setAttribute (ProcessorGraph::layoutAttrName,
                           set.isDisabled() ? ProcessorGraph::disabledAttrValue : set.getSpeakerArrangementAsString());
    }

    return xml;
}

// Adds or removes buses on the module and in the layout together, because JUCE accepts a layout
// only when its bus counts match the module's. Buses up to the highest saved index are kept and
// later ones removed. When the module refuses to add or remove a bus, reading stops and the layout
// stays as far as it got.
void readBusLayoutFromXml (juce::AudioProcessor::BusesLayout& layout, juce::AudioProcessor& module,
                           const juce::XmlElement& layoutElement, bool isInput)
{
    auto& target = isInput ? layout.inputBuses : layout.outputBuses;
    int highestCount = 0;

    if (auto* buses = layoutElement.getChildByName (isInput ? ProcessorGraph::inputsAttrName : ProcessorGraph::outputsAttrName))
    {
        for (auto* bus : buses->getChildWithTagNameIterator (ProcessorGraph::busAttrName))
        {
            // A hostile index must neither overflow nor ask the module for thousands of buses.
            const auto read = kx::outside::readInteger (bus->getStringAttribute (ProcessorGraph::indexAttrName, "0"), 0, 63);

            if (! read.has_value())
                continue;

            const auto index = *read;

            // Indexes 0 and 2 give a count of 3: bus 1 is kept although the XML does not mention
            // it.
            highestCount = juce::jmax (highestCount, index + 1);

            while (module.getBusCount (isInput) <= index)
                if (! module.addBus (isInput))
                    return;

            // Fills the gap with what the module now has: a layout of one bus and an index of 2
            // adds the module's buses 1 and 2.
            while (target.size() <= index)
                target.add (module.getChannelLayoutOfBus (isInput, target.size()));

            const auto text = bus->getStringAttribute (ProcessorGraph::layoutAttrName);

            // A missing or damaged text leaves this bus with the channels it already had.
            if (text.isNotEmpty())
                if (const auto set = channelSetFromSavedText (text))
                    target.getReference (index) = *set;
        }
    }

    // With two buses in the module and only index 0 saved, bus 1 goes. The module is asked first,
    // so a refusal leaves both counts equal. With no bus list at all the count is 0 and every bus
    // the module lets go is removed.
    while (target.size() > highestCount)
    {
        if (! module.removeBus (isInput))
            return;

        target.removeLast();
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ProcessorGraph::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (graphAttrName);

    for (auto* node : graph.getNodes())
        xml->addChildElement (createNodeXml (*node).release());

    for (const auto& c : graph.getConnections())
    {
        auto* e = xml->createNewChildElement (connectionAttrName);
        // The same number is saved as the node's uid property, which is how a restore finds both
        // ends again.
        e->setAttribute (srcFilterAttrName, (int) c.source.nodeID.uid);
        e->setAttribute (srcChannelAttrName, c.source.channelIndex);
        e->setAttribute (dstFilterAttrName, (int) c.destination.nodeID.uid);
        e->setAttribute (dstChannelAttrName, c.destination.channelIndex);
    }

    return xml;
}

// Builds one FILTER element from four parts: window attributes, typed properties, the module's
// state and its bus layout. createNodeFromXml() depends on the type written beside each property.
std::unique_ptr<juce::XmlElement> ProcessorGraph::createNodeXml (const Node& node) const
{
    auto* processor = node.getProcessor();
    auto e = std::make_unique<juce::XmlElement> (filterAttrName);

    for (int type = 0; type < ModuleWindow::NumTypes; ++type)
    {
        // The open property exists once a window of this type has been shown, whether it is open
        // now or not. Types never shown get no attributes.
        if (node.properties.contains (ModuleWindow::getOpenProp (type)))
        {
            e->setAttribute (ModuleWindow::getLastXProp (type), node.properties[ModuleWindow::getLastXProp (type)].toString());
            e->setAttribute (ModuleWindow::getLastYProp (type), node.properties[ModuleWindow::getLastYProp (type)].toString());
            e->setAttribute (ModuleWindow::getOpenProp (type), node.properties[ModuleWindow::getOpenProp (type)].toString());
        }
    }

    // The id belongs to the node and not to its properties, so it is added by hand in the same
    // form.
    auto* uid = e->createNewChildElement (propertyAttrName);
    uid->setAttribute (nameTag, nodeId);
    uid->setAttribute (typeTag, intValue);
    uid->setAttribute (valueTag, (int) node.nodeID.uid);

    for (int i = 0; i < node.properties.size(); ++i)
    {
        const auto name = node.properties.getName (i);
        const auto& value = *node.properties.getVarPointerAt (i);

        auto* p = e->createNewChildElement (propertyAttrName);
        p->setAttribute (nameTag, name.toString());

        // A value of another type, such as a 64-bit integer, is saved by name only, and reading it
        // back gives a void property.
        if (value.isInt())
        {
            p->setAttribute (typeTag, intValue);
            p->setAttribute (valueTag, (int) value);
        }
        else if (value.isDouble())
        {
            p->setAttribute (typeTag, floatValue);
            p->setAttribute (valueTag, (double) value);
        }
        else if (value.isString())
        {
            p->setAttribute (typeTag, stringValue);
            p->setAttribute (valueTag, value.toString());
        }
        else if (value.isBool())
        {
            p->setAttribute (typeTag, boolValue);
            p->setAttribute (valueTag, (bool) value ? "1" : "0");
        }
    }

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // JUCE's own base-64 form starts with the byte count, and decodeBase64Block() reads that form.
    e->createNewChildElement (stateAttrName)->addTextElement (state.toBase64Encoding());

    const auto layout = processor->getBusesLayout();
    auto* layoutXml = e->createNewChildElement (layoutAttrName);
    layoutXml->addChildElement (createBusLayoutXml (layout, true));
    layoutXml->addChildElement (createBusLayoutXml (layout, false));

    return e;
}

//==============================================================================
void ProcessorGraph::restoreFromXml (const juce::XmlElement& element)
{
    // Another tag leaves the present graph as it is; from clear() on, the old graph is gone even
    // if no saved node can be built.
    if (element.getTagName() != graphAttrName) // exact: the tag is compared case-sensitively
        return;

    // Everything below reads this copy, which outlives the call.
    restoredState = element;

    struct SavedConnection { int srcFilter, srcChannel, dstFilter, dstChannel; };
    std::vector<SavedConnection> savedConnections;

    // A connection whose ends are not whole numbers is not one the graph wrote.
    for (auto* c : restoredState.getChildWithTagNameIterator (connectionAttrName))
    {
        const auto read = [c] (const juce::String& name) { return kx::outside::readInteger (c->getStringAttribute (name)); };
        const auto srcFilter = read (srcFilterAttrName), srcChannel = read (srcChannelAttrName);
        const auto dstFilter = read (dstFilterAttrName), dstChannel = read (dstChannelAttrName);

        if (srcFilter && srcChannel && dstFilter && dstChannel)
            savedConnections.push_back ({ *srcFilter, *srcChannel, *dstFilter, *dstChannel });
    }

    // Done after the connections have been read and before any node is built, so that saved ids
    // cannot clash with those of the old graph.
    clear();

    for (auto* filter : restoredState.getChildWithTagNameIterator (filterAttrName))
    {
        // A FILTER that cannot be built is passed over and the others still load.
        if (auto node = createNodeFromXml (*filter))
        {
            const auto id = node->nodeID;
            listeners.call ([id] (Listener& l) { l.nodeAdded (id); });
        }
    }

    // JUCE connects only nodes that exist, so this has to follow the node loop.
    for (const auto& saved : savedConnections)
    {
        // A saved id of -1 turns into 4294967295, which cannot match a node from
        // createNodeFromXml(), because that accepts only positive ints.
        const Connection c { { NodeID { (juce::uint32) saved.srcFilter }, saved.srcChannel },
                             { NodeID { (juce::uint32) saved.dstFilter }, saved.dstChannel } };
        graph.addConnection (c, sync);
        listeners.call ([&c] (Listener& l) { l.connectionAdded (c); });
    }

    // Takes out whatever the channels of the finished nodes do not allow.
    graph.removeIllegalConnections (sync);
}

// Builds a module from its factory key, gives it its buses and state, adds it to the graph under
// its saved id, then restores properties and windows. Null means that the id or key is unusable,
// the id is taken, or no module or node could be made. The caller announces the node, so its
// windows open before nodeAdded() is called.
ProcessorGraph::NodePtr ProcessorGraph::createNodeFromXml (const juce::XmlElement& filter)
{
    // Empty means missing or unreadable. If a name occurs more than once, the last one counts.
    std::optional<int> uid, key;

    for (auto* p : filter.getChildWithTagNameIterator (propertyAttrName))
    {
        const auto name = p->getStringAttribute (nameTag);

        if (name == nodeId)
            uid = kx::outside::readInteger (p->getStringAttribute (valueTag));
        else if (name == factoryId)
            key = kx::outside::readInteger (p->getStringAttribute (valueTag));
    }

    // Node id 0 would make the graph pick a fresh id that no saved connection refers to.
    if (! uid.has_value() || ! key.has_value() || *uid <= 0)
        return {};

    // A node id that is already taken cannot become a node. Checked before the module is built:
    // a damaged state with hundreds of copies of one FILTER would otherwise build (and throw
    // away) hundreds of modules, neural models included.
    if (graph.getNodeForId (NodeID { (juce::uint32) *uid }) != nullptr)
        return {};

    auto module = factory.createProcessor (*key);

    if (module == nullptr)
        return {};

    // Starts from the module's own layout, so a FILTER without a LAYOUT element keeps it.
    auto layout = module->getBusesLayout();

    if (auto* layoutXml = filter.getChildByName (layoutAttrName))
    {
        readBusLayoutFromXml (layout, *module, *layoutXml, true);
        readBusLayoutFromXml (layout, *module, *layoutXml, false);
    }

    // The buses are set before the state is loaded, so the module reads its state with the
    // restored channels in place. The result is not checked: loading goes on if the module refuses
    // the layout.
    module->setBusesLayout (layout);

    if (auto* state = filter.getChildByName (stateAttrName))
    {
        juce::MemoryBlock bytes;

        // Text that does not decode is not handed to the module as if it were its state.
        if (kx::outside::decodeBase64Block (state->getAllSubText().trim(), bytes) && bytes.getSize() > 0)
            module->setStateInformation (bytes.getData(), (int) bytes.getSize());
    }

    // The saved id is passed on because the saved connections name it. The graph owns the module
    // from here, so it is reached through the node.
    NodePtr node = graph.addNode (std::move (module), NodeID { (juce::uint32) *uid }, sync);

    if (node == nullptr)
        return {};

    for (auto* p : filter.getChildWithTagNameIterator (propertyAttrName))
    {
        const auto name = p->getStringAttribute (nameTag);

        // A juce::Identifier may not be empty, so an element without a name cannot become a
        // property.
        if (name.isEmpty())
            continue;

        // A value that is not of its type is left out, not read as 0.
        const auto value = savedPropertyValue (p->getStringAttribute (typeTag), p->getStringAttribute (valueTag));

        if (value.has_value())
            node->properties.set (name, *value);
    }

    // Runs after the property loop, so these attributes replace properties of the same names; the
    // open flag then becomes an int instead of a bool.
    for (int type = 0; type < ModuleWindow::NumTypes; ++type)
    {
        const auto openProp = ModuleWindow::getOpenProp (type);

        if (! filter.hasAttribute (openProp))
            continue;

        const auto wholeNumber = [&filter] (const juce::String& name)
        {
            // Unreadable text counts as 0: a damaged coordinate becomes 0 and a damaged open flag
            // means closed.
            return kx::outside::readInteger (filter.getStringAttribute (name)).value_or (0);
        };

        // The position has to be in place before the window is made, since the ModuleWindow
        // constructor reads it and picks a random one when it is missing.
        node->properties.set (ModuleWindow::getLastXProp (type), wholeNumber (ModuleWindow::getLastXProp (type)));
        node->properties.set (ModuleWindow::getLastYProp (type), wholeNumber (ModuleWindow::getLastYProp (type)));
        node->properties.set (openProp, wholeNumber (openProp));

        // Without a window creator, or when it returns null, the node is still restored and only
        // the window is left out.
        if (wholeNumber (openProp) != 0 && windowCreator)
            if (auto* window = windowCreator (node, (ModuleWindow::Type) type))
                window->toFront (true);
    }

    return node;
}
} // namespace Nimbleworks
