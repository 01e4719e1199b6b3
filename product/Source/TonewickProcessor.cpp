#include "TonewickProcessor.h"

#include "nimbleworks/graph/ScopedGraphEdit.h"

#include <cmath>

using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

const juce::String TonewickProcessor::versionNumber { "1.0.213" };
const juce::Identifier TonewickProcessor::stateTag { "TonewickState" };
const juce::Identifier TonewickProcessor::versionNumberId { "versionNumber" };
const juce::Identifier TonewickProcessor::monoOnId { "monoOn" };
const juce::Identifier TonewickProcessor::ultraQualityOnId { "ultraQualityOn" };
const juce::Identifier TonewickProcessor::parametersTag { "PARAMETERS" };

TonewickProcessor::TonewickProcessor()
    : KorvaneProcessorBase (parameters),
      parameters (*this, nullptr, parametersTag, createParameterLayout()),
      moduleFactory (std::make_unique<Nimbleworks::ModuleFactory> (getModuleConstructors()))
{
    dspQualityParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (DspQualityParamId.getParamID()));
    setUltraQualityOn (true);

    const Nimbleworks::ScopedGraphEdit edit;
    graph = std::make_unique<Nimbleworks::ProcessorGraph> (*moduleFactory, Nimbleworks::ProcessorGraph::GuiConfig { false, true, true });
    graph->graph.setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), getSampleRate(), getBlockSize());
    inputNode = graph->createModule (inputModuleKey, 0.5, 0.5);
    outputNode = graph->createModule (outputModuleKey, 0.5, 0.5);
    updateNodeChannelsAndConnections();

    guiStateListener = std::make_unique<GuiStateListener> (guiState, &guiStateUpdateFunctions);
}

TonewickProcessor::~TonewickProcessor()
{
    guiStateListener = nullptr;
    const Nimbleworks::ScopedGraphEdit edit;
    inputNode = nullptr;
    outputNode = nullptr;
    graph = nullptr;
}

Nimbleworks::ModuleFactory::CreatorMap TonewickProcessor::getModuleConstructors()
{
    return {
        { inputModuleKey, [] { return std::make_unique<IOProcessor> (IOProcessor::audioInputNode); } },
        { outputModuleKey, [] { return std::make_unique<IOProcessor> (IOProcessor::audioOutputNode); } },
    };
}

juce::AudioProcessorValueTreeState::ParameterLayout TonewickProcessor::createParameterLayout()
{
    auto list = getParameters();
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}

//==============================================================================
void TonewickProcessor::updateNodeChannelsAndConnections()
{
    if (graph == nullptr || inputNode == nullptr || outputNode == nullptr)
        return;

    const Nimbleworks::ScopedGraphEdit edit;
    auto& g = graph->graph;

    for (const auto& c : g.getConnections())
        g.removeConnection (c);

    const auto inputs = getTotalNumInputChannels();
    const auto outputs = getTotalNumOutputChannels();
    const auto workingInputs = getIsMono() ? juce::jmin (1, inputs) : inputs;
    g.setPlayConfigDetails (workingInputs, outputs, getSampleRate(), getBlockSize());

    // The I/O nodes take their channel counts from the graph only when they are told of it.
    for (auto* node : { inputNode.get(), outputNode.get() })
        if (auto* io = dynamic_cast<IOProcessor*> (node->getProcessor()))
            io->setParentGraph (&g);

    const auto connect = [&] (int source, int destination) {
        g.addConnection ({ { inputNode->nodeID, source }, { outputNode->nodeID, destination } });
    };

    if (workingInputs == 0)
        return;

    if (getChannelConfig() == MonoToStereo)
    {
        for (int out = 0; out < juce::jmin (2, outputs); ++out)
            connect (0, out);
    }
    else
    {
        for (int channel = 0; channel < juce::jmin (workingInputs, outputs); ++channel)
            connect (channel, channel);
    }
}

void TonewickProcessor::numChannelsChanged()
{
    KorvaneProcessorBase::numChannelsChanged();
    updateNodeChannelsAndConnections();
    refreshChannelConfig();
}

void TonewickProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    KorvaneProcessorBase::setNonRealtime (isNonRealtime);

    // An offline graph waits for its render sequence instead of returning silence.
    if (graph != nullptr)
        graph->graph.setNonRealtime (isNonRealtime);
}

//==============================================================================
void TonewickProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    setupSpec (sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) juce::jmax (1, getMaxChannels()));

    processBuffer.setBufferConfig (preparedBlockSize, 2);
    metronomeBuffer.setBufferConfig (preparedBlockSize, 2);

    tuner.prepare (sampleRate);
    metronome.setup (sampleRate, preparedBlockSize);
    recorder.setSampleRate (sampleRate);
    recorder.setNumChannels (juce::jlimit (1, 2, getTotalNumOutputChannels()));

    prepareLatencyDelay (sampleRate, preparedBlockSize);

    const Nimbleworks::ScopedGraphEdit edit;
    graph->graph.setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    updateNodeChannelsAndConnections();
    graph->graph.prepareToPlay (sampleRate, preparedBlockSize);
}

void TonewickProcessor::releaseResources()
{
    const Nimbleworks::ScopedGraphEdit edit;
    graph->graph.releaseResources();
}

void TonewickProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Work buffers are sized for the prepared block: a longer host block runs in slices.
    const auto sliceLength = preparedBlockSize > 0 ? preparedBlockSize : numSamples;

    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const auto length = juce::jmin (sliceLength, numSamples - start);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processChunk (slice, midi);
    }
}

void TonewickProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();

    if (preparedBlockSize == 0)
    {
        buffer.clear();
        return;
    }

    tuner.addData (buffer);

    processBuffer.setBufferConfig (numSamples, 2);

    if (channelConfigForAudio.load() == MonoToStereo && getTotalNumInputChannels() >= 2)
        processBuffer.makeMonoFromStereo (buffer);
    else
        processBuffer.copyAdaptiveFrom (buffer);

    graph->graph.processBlock (processBuffer.buf, midi);

    copyBufferForAllChannelConfigsFromTo (processBuffer.buf, buffer);

    if (wrapperType == wrapperType_Standalone)
    {
        recorder.addSamples (buffer.getArrayOfReadPointers(), numSamples);

        metronomeBuffer.setBufferConfig (numSamples, 2);
        metronome.process (metronomeBuffer.buf);

        for (int channel = 0; channel < juce::jmin (2, getTotalNumOutputChannels()); ++channel)
            buffer.addFrom (channel, 0, metronomeBuffer.buf, channel, 0, numSamples);
    }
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

    updateNodeChannelsAndConnections();
    refreshChannelConfig();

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
