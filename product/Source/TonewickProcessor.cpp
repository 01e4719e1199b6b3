#include "TonewickProcessor.h"

#include "amp/GemelConfig.h"
#include "cabinet/GemelCabConfig.h"
#include "nimbleworks/graph/ScopedGraphEdit.h"

#include <cmath>

const juce::String TonewickProcessor::versionNumber { "1.0.213" };
const juce::Identifier TonewickProcessor::stateTag { "TonewickState" };
const juce::Identifier TonewickProcessor::versionNumberId { "versionNumber" };
const juce::Identifier TonewickProcessor::monoOnId { "monoOn" };
const juce::Identifier TonewickProcessor::ultraQualityOnId { "ultraQualityOn" };
const juce::Identifier TonewickProcessor::parametersTag { "PARAMETERS" };

TonewickProcessor::TonewickProcessor()
    : TonewickProcessorBase (std::make_unique<Nimbleworks::ModuleFactory> (getModuleConstructors (*this)), createParameterLayout())
{
    initializeModules();
}

TonewickProcessor::~TonewickProcessor() = default;

Nimbleworks::ModuleFactory::CreatorMap TonewickProcessor::getModuleConstructors (TonewickProcessorBase& owner)
{
    auto map = getFamilyModuleConstructors (owner);
    auto* processor = &owner;

    map.emplace (cabModuleKey, [] { return std::make_unique<CabProcessor> (GemelCabConfig()); });
    map[ampModuleKey] = [processor] { return std::make_unique<AmpProcessor> (processor->skipGate, std::make_unique<GemelConfig>()); };
    return map;
}

juce::AudioProcessorValueTreeState::ParameterLayout TonewickProcessor::createParameterLayout()
{
    auto list = createFamilyParameterList();
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}

//==============================================================================
juce::AudioProcessorEditor* TonewickProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void TonewickProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement root (stateTag);
    root.setAttribute (versionNumberId, versionNumber);

    if (auto params = parameters.copyState().createXml())
        root.addChildElement (params.release());

    root.setAttribute (monoOnId, getIsMono() ? 1 : 0);
    root.setAttribute (ultraQualityOnId, getIsUltraQualityOn() ? 1 : 0);

    {
        const Nimbleworks::ScopedGraphEdit edit;
        root.addChildElement (graph->createXml().release());
    }

    copyXmlToBinary (root, destination);
}

void TonewickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Anything that is not a complete state of ours changes nothing.
    const auto root = getXmlFromBinary (data, sizeInBytes);

    if (root == nullptr || root->getTagName() != stateTag.toString() || ! root->hasAttribute (versionNumberId.toString()))
        return;

    suspendProcessing (true);

    setMonoOn (root->getBoolAttribute (monoOnId, true));
    setUltraQualityOn (root->getBoolAttribute (ultraQualityOnId, true));

    if (auto* params = root->getChildByName (parametersTag))
    {
        auto tree = juce::ValueTree::fromXml (*params);

        // A value that is not a number would reach the audio thread unchecked: such a parameter
        // keeps its current value.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            auto child = tree.getChild (i);
            const auto value = child.getProperty ("value");

            if (value.isVoid() || std::isfinite ((double) value))
                continue;

            if (auto* current = parameters.getRawParameterValue (child.getProperty ("id").toString()))
                child.setProperty ("value", current->load(), nullptr);
            else
                tree.removeChild (i, nullptr);
        }

        if (tree.hasType (parameters.state.getType()))
            parameters.replaceState (tree);
    }

    if (auto* graphState = root->getChildByName (Nimbleworks::ProcessorGraph::graphAttrName))
        loadGraphState (*graphState);

    rewireGraph();
    initializeModules();
    refreshChannelConfig();
    onSetStateUpdate();

    suspendProcessing (false);
}

void TonewickProcessor::loadGraphState (const juce::XmlElement& graphElement)
{
    if (! graphElement.getTagName().equalsIgnoreCase (Nimbleworks::ProcessorGraph::graphAttrName))
        return;

    const Nimbleworks::ScopedGraphEdit edit;
    Nimbleworks::ProcessorGraph saved (*moduleFactory, { true, true, true });
    saved.restoreFromXml (graphElement);

    for (auto* savedNode : saved.graph.getNodes())
    {
        if (auto* liveNode = graph->graph.getNodeForId (savedNode->nodeID))
        {
            juce::MemoryBlock moduleState;
            savedNode->getProcessor()->getStateInformation (moduleState);
            liveNode->getProcessor()->setStateInformation (moduleState.getData(), (int) moduleState.getSize());
        }
    }
}
