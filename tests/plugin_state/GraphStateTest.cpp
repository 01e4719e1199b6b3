/*
 * Checks how the module graph inside a saved state reaches the modules of a running processor.
 * Most tests save a state whose cabinet trim is -7 dB, edit its XML, load it into another
 * processor and read the trim back: the gain tells whether the cabinet's saved state arrived.
 * Saved nodes are matched to live ones by key and instance, and a load neither builds modules nor
 * adds nodes. The last two tests hand modules data they cannot read and compare their state before
 * and after.
 */
#include "PluginStateTestSupport.h"

#include <gtest/gtest.h>

using namespace plugin_state_test;

namespace
{
using Graph = Nimbleworks::ProcessorGraph;

/** The product whose module factory counts what a state load builds. */
class CountingProcessor : public TonewickProcessor
{
public:
    CountingProcessor()
    {
        // The base constructor has already run with the real factory, so what it built is not
        // counted. From here on each creator counts and then forwards to the original, which still
        // makes the actual module.
        original = std::move (moduleFactory);
        Nimbleworks::ModuleFactory::CreatorMap creators;

        // Keys 0 to 255 take in the 200 to 249 that the test with the copied nodes uses, so an
        // attempt to build one of those would be counted too.
        for (int key = 0; key < 256; ++key)
            creators.emplace (key, [this, key] {
                ++modulesBuilt;
                return original->createProcessor (key);
            });

        moduleFactory = std::make_unique<Nimbleworks::ModuleFactory> (std::move (creators));
    }

    // The creators capture this, so the counting factory has to go while the object is still
    // whole. The body runs before the members and the base are destroyed, and the base gets its
    // own factory back.
    ~CountingProcessor() override { moduleFactory = std::move (original); }

    int modulesBuilt = 0;

private:
    std::unique_ptr<Nimbleworks::ModuleFactory> original;
};


/** A state whose cabinet module has its output trim at dB. */
std::unique_ptr<juce::XmlElement> stateWithCabinetTrim (float dB)
{
    TonewickProcessor source;
    source.cabProcessor->setTrimDB (dB);
    return stateXmlOf (source);
}
} // namespace

TEST (GraphState, AGraphTagInLowerCaseIsStillLoaded)
{
    auto xml = stateWithCabinetTrim (-7.0f);
    graphOf (*xml)->setTagName ("filtergraph");

    TonewickProcessor processor;
    load (processor, *xml);
    // The module reports a linear gain, so -7 dB is expected as about 0.447.
    EXPECT_FLOAT_EQ (processor.cabProcessor->getTrimGain(), juce::Decibels::decibelsToGain (-7.0f));

    // And by itself.
    TonewickProcessor other;
    other.loadGraphState (*xml->getChildByName ("filtergraph"));
    EXPECT_FLOAT_EQ (other.cabProcessor->getTrimGain(), juce::Decibels::decibelsToGain (-7.0f));
}

TEST (GraphState, AHostileGraphBuildsNoModuleAndStillReachesTheLiveOnes)
{
    auto xml = stateWithCabinetTrim (-7.0f);
    auto* graph = graphOf (*xml);

    // Hundreds of copies of every saved node, each under a fresh node id, and nodes of keys
    // that the live graph does not have.
    juce::Array<juce::XmlElement*> originals;
    // The nodes are gathered before any copy is added; otherwise the loops below would go on to
    // copy their own copies.
    for (auto* filter : graph->getChildWithTagNameIterator ("FILTER"))
        originals.add (filter);

    int uid = 1000;
    for (int copy = 0; copy < 200; ++copy)
    {
        for (auto* filter : originals)
        {
            auto* duplicate = new juce::XmlElement (*filter);
            // The number is raised before use, so the first copy gets 1001 and no two added nodes
            // share an id.
            propertyOf (*duplicate, "uid")->setAttribute ("value", ++uid);
            graph->addChildElement (duplicate);
        }

        auto* stranger = new juce::XmlElement (*originals.getFirst());
        propertyOf (*stranger, "uid")->setAttribute ("value", ++uid);
        // The remainder is taken first, so the keys run from 200 to 249 and then start again:
        // round 0 and round 50 both use 200.
        propertyOf (*stranger, "factoryId")->setAttribute ("value", 200 + copy % 50);
        graph->addChildElement (stranger);
    }

    CountingProcessor processor;
    const auto nodesInLiveGraph = processor.getGraph().graph.getNumNodes();
    // Clears the count so that it covers the load alone.
    processor.modulesBuilt = 0;
    load (processor, *xml);

    // Each live module is handed its saved state directly: a load builds nothing.
    EXPECT_EQ (processor.modulesBuilt, 0);
    EXPECT_EQ (processor.getGraph().graph.getNumNodes(), nodesInLiveGraph);
    // The copies carry the same saved trim as the node they came from, so -7 dB is right whichever
    // of them is applied.
    EXPECT_FLOAT_EQ (processor.cabProcessor->getTrimGain(), juce::Decibels::decibelsToGain (-7.0f));
}

TEST (GraphState, ASavedNodeReachesOnlyTheLiveNodeOfTheSameKeyAndInstance)
{
    const auto otherInstance = [] (juce::XmlElement& filter) { propertyOf (filter, "nodeInstanceId")->setAttribute ("value", 7); };
    const auto noInstance = [] (juce::XmlElement& filter) { filter.removeChildElement (propertyOf (filter, "nodeInstanceId"), true); };
    const auto otherNodeId = [] (juce::XmlElement& filter) { propertyOf (filter, "uid")->setAttribute ("value", 4242); };

    const struct
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        bool reachesTheCabinet;
    } cases[] = {
        { "another instance id", otherInstance, false },
        { "no instance id", noInstance, false },
        { "another node id, same key and instance", otherNodeId, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto xml = stateWithCabinetTrim (-7.0f);
        c.edit (*cabinetFilterOf (*xml));

        TonewickProcessor processor;
        // The live trim differs from the saved one, so the gain at the end tells the two outcomes
        // apart: about 0.708 if the live setting stayed, about 0.447 if the saved one arrived.
        processor.cabProcessor->setTrimDB (-3.0f);
        load (processor, *xml);

        EXPECT_FLOAT_EQ (processor.cabProcessor->getTrimGain(), juce::Decibels::decibelsToGain (c.reachesTheCabinet ? -7.0f : -3.0f));
    }
}

TEST (GraphState, AnUnreadableModuleStateKeepsTheLiveSettings)
{
    // JUCE writes a memory block as a byte count, a dot and the encoded bytes. "99999999.AAAA"
    // announces almost 100 million bytes, while its four characters of six bits hold three. The
    // last two rows decode properly and fail only when read as XML.
    const struct
    {
        const char* name;
        juce::String stateText;
    } cases[] = {
        { "empty", "" },
        { "not base-64", "@@@@" },
        { "a byte count the text cannot carry", "99999999.AAAA" },
        { "bytes that are not XML", juce::MemoryBlock ("\x01\x02 not xml", 10).toBase64Encoding() },
        { "text that is not XML", juce::MemoryBlock ("<unclosed", 9).toBase64Encoding() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto xml = stateWithCabinetTrim (-7.0f);
        auto* cabinet = cabinetFilterOf (*xml);
        // Adding text appends another text element, so the valid state has to be removed first.
        cabinet->getChildByName ("STATE")->deleteAllTextElements();
        cabinet->getChildByName ("STATE")->addTextElement (c.stateText);

        TonewickProcessor processor;
        processor.cabProcessor->setTrimDB (-3.0f);
        const auto before = stateOf (*processor.cabProcessor);
        load (processor, *xml);

        EXPECT_EQ (stateOf (*processor.cabProcessor), before);
    }
}

TEST (GraphState, EveryModuleKeepsItsStateWhenHandedBytesThatAreNotItsXml)
{
    TonewickProcessor processor;
    processor.cabProcessor->setTrimDB (-3.0f);

    const juce::MemoryBlock inputs[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock ("\x00\x01\x02\x03", 4),
        juce::MemoryBlock ("not xml at all", 14),
        juce::MemoryBlock ("<unclosed attr=", 15),
    };

    for (auto* node : processor.getGraph().graph.getNodes())
    {
        auto& module = *node->getProcessor();
        SCOPED_TRACE (module.getName());
        const auto before = stateOf (module);

        // The inputs follow one another on the same module, so a change made by one of them would
        // also show in the checks after it.
        for (const auto& bytes : inputs)
        {
            module.setStateInformation (bytes.getData(), (int) bytes.getSize());
            EXPECT_EQ (stateOf (module), before);
        }

        // A size without data: the module has to look at the pointer, not just at the length.
        module.setStateInformation (nullptr, 12);
        EXPECT_EQ (stateOf (module), before);
    }
}
