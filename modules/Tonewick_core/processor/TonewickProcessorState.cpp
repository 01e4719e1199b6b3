// The plug-in state and the user's impulse response of TonewickProcessorBase.

#include "Tonewick_core/cabinet/ImpulseResponseFileReader.h"
#include "Tonewick_core/processor/TonewickProcessorBase.h"
#include "Tonewick_core/state/StateAudioCoding.h"
#include "bounded_xml/BoundedXml.h"
#include "outside_values/Base64Block.h"
#include "outside_values/NumberText.h"
#include "nimbleworks/graph/ScopedGraphEdit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

const juce::String TonewickProcessorBase::stateVersionNumber { "1.0.213" };
const juce::Identifier TonewickProcessorBase::stateTag { "TonewickState" };
const juce::Identifier TonewickProcessorBase::versionNumberId { "versionNumber" };
const juce::Identifier TonewickProcessorBase::uiWidthId { "uiWidth" };
const juce::Identifier TonewickProcessorBase::monoOnId { "monoOn" };
const juce::Identifier TonewickProcessorBase::cabIrValueId { "cabIrValue" };
const juce::Identifier TonewickProcessorBase::ultraQualityOnId { "ultraQualityOn" };
const juce::Identifier TonewickProcessorBase::customIrPathId { "customIrPath" };
const juce::Identifier TonewickProcessorBase::customIrWavDataId { "customIrWavData" };
const juce::Identifier TonewickProcessorBase::customIrSampleRateId { "customIrSampleRate" };
const juce::Identifier TonewickProcessorBase::childStateId { "childState" };
const juce::Identifier TonewickProcessorBase::legacyParamTag { "PARAM" };

namespace
{
using Graph = Nimbleworks::ProcessorGraph;

void log (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

/** The first child whose tag matches, whatever its case. */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

/** An integer "PROPERTY" of a saved graph node, as ProcessorGraph writes it. */
std::optional<int> savedNodeProperty (const juce::XmlElement& filter, const juce::String& name)
{
    for (auto* property : filter.getChildWithTagNameIterator (Graph::propertyAttrName))
        if (property->getStringAttribute (Graph::nameTag) == name)
            return kx::outside::readInteger (property->getStringAttribute (Graph::valueTag));

    return std::nullopt;
}

/** A value of the state's root: the default when the state does not name it, the current one
    when its text is not such a value (read by kx::outside: "abc", "", NaN and 1e400 are none). */
template <typename Value, typename Read>
Value rootValue (const juce::XmlElement& root, const juce::Identifier& id, Value defaultValue, Value current, Read read)
{
    if (! root.hasAttribute (id.toString()))
        return defaultValue;

    const auto value = read (root.getStringAttribute (id));
    return value.has_value() ? (Value) *value : current;
}

/** A saved node's "STATE" as the bytes its module wrote, when they can be handed on: they
    decode, are not empty, and for a module that keeps its settings in a value tree they are that
    module's XML. Anything else would only tell the live module nothing, or its defaults. */
std::optional<juce::MemoryBlock> usableSavedModuleState (const juce::XmlElement& filter, juce::AudioProcessor& liveModule)
{
    const auto* stateElement = filter.getChildByName (Graph::stateAttrName);

    if (stateElement == nullptr)
        return std::nullopt;

    juce::MemoryBlock bytes;

    if (! kx::outside::decodeBase64Block (stateElement->getAllSubText().trim(), bytes) || bytes.isEmpty())
        return std::nullopt;

    if (auto* moduleWithTree = dynamic_cast<KorvaneProcessorModuleBase*> (&liveModule))
    {
        kx::xml::Verdict verdict;
        const auto xml = kx::xml::parse (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()),
                                         kx::xml::Limits {}, verdict);

        // The tree's type is its root tag: no tree need be built to compare it.
        if (xml == nullptr || xml->getTagName() != moduleWithTree->getModuleTree().getType().toString())
            return std::nullopt;
    }

    return bytes;
}

/** The saved nodes that the live graph takes: for each live node, the first saved node of the same
    module key and instance id, if its state can be handed on. However many nodes the saved XML
    holds, a state load therefore hands each live module at most one state, and builds none. */
struct SavedNodeChoice
{
    struct Chosen
    {
        Graph::NodeID saved, live;
        juce::MemoryBlock state;
    };

    std::vector<Chosen> chosen;

    bool takes (Graph::NodeID saved) const
    {
        return std::any_of (chosen.begin(), chosen.end(), [saved] (const auto& c) { return c.saved == saved; });
    }
};

SavedNodeChoice chooseSavedNodes (const juce::XmlElement& graphElement, juce::AudioProcessorGraph& live,
                                  const juce::Identifier& instanceId)
{
    SavedNodeChoice choice;

    for (auto* liveNode : live.getNodes())
    {
        const auto& properties = liveNode->properties;

        if (! properties.contains (Graph::factoryId) || ! properties.contains (instanceId))
            continue;

        const auto key = (int) properties[Graph::factoryId];
        const auto instance = (int) properties[instanceId];

        for (auto* filter : graphElement.getChildWithTagNameIterator (Graph::filterAttrName))
        {
            if (savedNodeProperty (*filter, Graph::factoryId) != key || savedNodeProperty (*filter, instanceId.toString()) != instance)
                continue;

            const auto uid = savedNodeProperty (*filter, Graph::nodeId);

            if (! uid.has_value() || *uid <= 0 || choice.takes (Graph::NodeID { (juce::uint32) *uid }))
                break;

            auto state = usableSavedModuleState (*filter, *liveNode->getProcessor());

            if (! state.has_value())
            {
                log ("Saved state of node " + juce::String (key) + "/" + juce::String (instance) + " is unreadable, kept the current one");
                break;
            }

            choice.chosen.push_back ({ Graph::NodeID { (juce::uint32) *uid }, liveNode->nodeID, std::move (*state) });
            break;
        }
    }

    return choice;
}

bool isRegularFilePath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && ImpulseResponseFileReader::isRegularFile (juce::File (path));
}

kx::xml::Limits stateLimits()
{
    kx::xml::Limits limits;
    limits.maximumBytes = TonewickProcessorBase::maximumStateBytes;
    limits.maximumDepth = TonewickProcessorBase::maximumStateDepth;
    return limits;
}

/** The state's XML, or null with what a user is told: too large, too deep, too complex and a
    reference that is not read say so; anything else that is not readable XML is simply not one
    of our states. */
std::unique_ptr<juce::XmlElement> parseState (const void* data, int sizeInBytes, const juce::String& productName,
                                              juce::String& whyNot)
{
    kx::xml::Verdict verdict;
    auto root = kx::xml::parseBinary (data, data != nullptr ? (size_t) juce::jmax (0, sizeInBytes) : 0, stateLimits(), verdict);

    if (root == nullptr)
    {
        log ("Error: the state is refused: " + verdict.reason);
        using Problem = kx::xml::Problem;
        const auto told = verdict.problem == Problem::tooLarge || verdict.problem == Problem::tooDeep
                          || verdict.problem == Problem::tooComplex || verdict.problem == Problem::unknownEntity
                          || verdict.problem == Problem::encoding;
        whyNot = told ? "it is " + verdict.reason
                      : "it is not a saved state of " + productName;
    }

    return root;
}
} // namespace

//==============================================================================
TonewickProcessorBase::ScopedCabHandOver::ScopedCabHandOver (std::atomic_flag& flagToHold) : flag (flagToHold)
{
    while (flag.test_and_set (std::memory_order_acquire))
        std::this_thread::yield();
}

TonewickProcessorBase::ScopedCabHandOver::~ScopedCabHandOver()
{
    flag.clear (std::memory_order_release);
}

//==============================================================================
void TonewickProcessorBase::getStateInformation (juce::MemoryBlock& destination)
{
    log ("entering getStateInformation (base tonewick)");

    // The trees saved here are written on the message thread too (the developer trees' timer,
    // GuiState updates); a host thread that is not the message thread reads them under its lock.
    const Nimbleworks::ScopedGraphEdit messageThreadHeld;

    juce::XmlElement root (stateTag);
    root.setAttribute (versionNumberId, stateVersionNumber);

    if (auto params = parameters.copyState().createXml())
        root.addChildElement (params.release());

    root.setAttribute (uiWidthId, uiWidth);
    root.setAttribute (monoOnId, getIsMono() ? 1 : 0);
    root.setAttribute (cabIrValueId, cabIrValue.load());
    root.setAttribute (ultraQualityOnId, getIsUltraQualityOn() ? 1 : 0);
    root.setAttribute (customIrPathId, customIr.getPath());
    root.setAttribute (customIrWavDataId, customIr.toBase64());
    root.setAttribute (customIrSampleRateId, customIr.getSampleRate());

    juce::MemoryBlock childState;
    getChildClassStateInformation (childState);

    if (! childState.isEmpty())
        root.setAttribute (childStateId, childState.toBase64Encoding());

    {
        const Nimbleworks::ScopedGraphEdit edit;
        root.addChildElement (graph->createXml().release());
    }

    copyXmlToBinary (root, destination);
}

void TonewickProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    log ("entering setStateInformation at " + juce::Time::getCurrentTime().toISO8601 (true));

    // Loading writes trees that the message thread writes as well (the developer trees' timer
    // posts "mix"): off the message thread, load under its lock so that the two never interleave.
    // The audio thread plays on throughout: see loadStateFrom.
    const Nimbleworks::ScopedGraphEdit messageThreadHeld;
    lastStateLoadResult = loadStateFrom (data, sizeInBytes);

    // A host's project load has nobody to tell of a refusal but the editor.
    if (! loadingForACallerThatTells)
        noteHostStateLoad (lastStateLoadResult);
}

juce::Result TonewickProcessorBase::loadStateReportingResult (const void* data, int sizeInBytes)
{
    loadingForACallerThatTells = true;
    setStateInformation (data, sizeInBytes);
    loadingForACallerThatTells = false;
    return lastStateLoadResult;
}

juce::Result TonewickProcessorBase::loadStateFrom (const void* data, int sizeInBytes)
{
    const auto notOurs = juce::Result::fail ("it is not a saved state of " + getName());
    juce::String whyNot;
    auto root = parseState (data, sizeInBytes, getName(), whyNot);

    if (root == nullptr)
    {
        log ("Error: stateXml is null. Can not load state.");
        return juce::Result::fail (whyNot);
    }

    // Exactly our tag: JUCE's hasTagName ignores case.
    if (root->getTagName() != stateTag.toString())
    {
        log ("Error: a state of another kind (" + root->getTagName() + ") is refused");
        return notOurs;
    }

    // Whatever element carries it, a state with nothing of ours would only reset what it does
    // not name to defaults. Our version is ours: a current state missing the rest takes defaults.
    if (! root->hasAttribute (versionNumberId.toString()) && ! holdsSomethingOfOurs (*root))
    {
        log ("Error: a state that holds nothing of ours is refused");
        return notOurs;
    }

    // The version only tells the old layout from the current one; a current state that lost it
    // is read as what it is, not emptied as an old one.
    if (! root->hasAttribute (versionNumberId.toString()))
    {
        if (hasCurrentLayout (*root))
        {
            log ("Loading a state without version laid out as the current one");
        }
        else
        {
            log ("Loading legacy state");
            root = convertLegacyState (*root);

            if (root == nullptr)
                return notOurs;
        }
    }

    // The audio thread plays on while the state is taken: each setting below that differs from
    // the live one takes the path it takes when changed while playing (the parameters' smoothing,
    // the quality's model cross-fade, the cabinet's hand-over and cross-fade), and one that does
    // not differ changes nothing. A new input mode rewires the chain, with the chain held.
    const auto readNumber = [] (const juce::String& text) { return kx::outside::readNumber (text); };
    const auto readFlag = [] (const juce::String& text) { return kx::outside::readFlag (text); };
    const auto readInteger = [] (const juce::String& text) { return kx::outside::readInteger (text); };

    uiWidth = (int) juce::jlimit ((double) minimumUiWidth, (double) maximumUiWidth, rootValue (*root, uiWidthId, 1000.0, (double) uiWidth, readNumber));
    setMonoOn (rootValue (*root, monoOnId, true, getIsMono(), readFlag));
    setUltraQualityOn (rootValue (*root, ultraQualityOnId, true, getIsUltraQualityOn(), readFlag));
    const auto requestedCabinet = readCustomImpulseResponseFrom (*root, rootValue (*root, cabIrValueId, 0, cabIrValue.load(), readInteger));

    // The module has the state's response before the audio thread can be handed a choice of it.
    installCustomImpulseResponse();

    // Checked once the state's own response is held: a cabinet the module cannot play keeps the
    // current choice in the processor, the module and the room alike.
    if (isPlayableCabinet (requestedCabinet))
        cabIrValue = requestedCabinet;
    else
        log ("Error: cabinet " + juce::String (requestedCabinet) + " cannot be played, kept the current one");

    readParametersFrom (*root);

    const auto* graphState = findChildIgnoringCase (*root, Graph::graphAttrName);
    log ("Loading graph state, found: " + juce::String (graphState != nullptr ? "yes" : "no"));

    if (graphState != nullptr)
    {
        log ("Loading graph state");
        loadGraphState (*graphState);
    }

    applySettingsToModules();
    refreshChannelConfig();
    onSetStateUpdate();

    const auto childStateText = root->getStringAttribute (childStateId);

    if (childStateText.isNotEmpty())
    {
        juce::MemoryBlock childState;

        if (kx::outside::decodeBase64Block (childStateText, childState) && ! childState.isEmpty())
            setChildClassStateInformation (childState.getData(), (int) childState.getSize());
        else
            log ("Error: childState does not decode, the product's own settings are kept");
    }

    return juce::Result::ok();
}

int TonewickProcessorBase::readCustomImpulseResponseFrom (const juce::XmlElement& root, int requestedCabinet)
{
    const auto path = root.getStringAttribute (customIrPathId);
    const auto wavText = root.getStringAttribute (customIrWavDataId);

    if (wavText.isEmpty())
    {
        if (requestedCabinet != CabProcessor::customCabinet)
        {
            const auto sampleRate = kx::outside::readNumber (root.getStringAttribute (customIrSampleRateId)).value_or (0.0);
            customIr.setPath (path);
            customIr.setSamples ({}, state_audio::isAcceptedSampleRate (sampleRate) ? sampleRate : 0.0);
            return requestedCabinet;
        }

        // The user's cabinet without its response: the file it names, or no cabinet at all, so
        // that what plays is what the project saves next time.
        auto file = ImpulseResponseFileReader::read (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

        if (! file.wasOk())
        {
            log ("Error: the state's custom cabinet has no IR data and its file is refused (" + file.message + "), no cabinet selected");
            customIr.setPath (path);
            customIr.setSamples ({}, 0.0);
            return CabProcessor::noCabinet;
        }

        customIr.setPath (path);
        customIr.setSamples (std::move (file.samples), file.sampleRate);
        return requestedCabinet;
    }

    // Projects are shared: an embedded response that does not decode, or that could only give
    // broken or no sound, is refused and the response already held stays.
    auto embedded = decodeEmbeddedResponse (wavText);

    if (embedded.samples.getNumSamples() <= 0)
    {
        log ("Error: embedded IR refused (" + embedded.refusal + "), kept the current one");
        return requestedCabinet;
    }

    if (const auto error = ImpulseResponseFileReader::checkSamples (embedded.samples); error != ImpulseResponseFileReader::Error::none)
    {
        log ("Error: embedded IR refused (" + ImpulseResponseFileReader::describeSampleError (error) + "), kept the current one");
        return requestedCabinet;
    }

    // The WAV's own header says at which rate its samples were taken; the attribute beside it
    // is only a copy of that and loses when the two disagree.
    customIr.setPath (path);
    customIr.setSamples (std::move (embedded.samples), embedded.sampleRate);
    return requestedCabinet;
}

void TonewickProcessorBase::readParametersFrom (const juce::XmlElement& root)
{
    const auto* params = root.getChildByName (parameters.state.getType());
    log ("Loading param tree, found: " + juce::String (params != nullptr ? "yes" : "no"));

    if (params == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*params);

    // A value that is not a number a parameter holds ("abc", "", NaN, 1e400) would reach the
    // audio thread as 0 or unchecked: such a parameter keeps its current value.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        const auto value = child.getProperty ("value");

        if (value.isVoid())
            continue;

        if (const auto number = kx::outside::readFloat (value))
        {
            child.setProperty ("value", *number, nullptr);
            continue;
        }

        if (auto* current = parameters.getRawParameterValue (child.getProperty ("id").toString()))
            child.setProperty ("value", current->load(), nullptr);
        else
            tree.removeChild (i, nullptr);
    }

    if (tree.hasType (parameters.state.getType()))
        parameters.replaceState (tree);
}

//==============================================================================
bool TonewickProcessorBase::hasCurrentLayout (const juce::XmlElement& root) const
{
    return root.getChildByName (parameters.state.getType()) != nullptr || findChildIgnoringCase (root, Graph::graphAttrName) != nullptr;
}

bool TonewickProcessorBase::isRecognisedLegacyState (const juce::XmlElement& oldRoot) const
{
    // Exactly our tag: JUCE's hasTagName ignores case.
    if (oldRoot.getTagName() != stateTag.toString())
        return false;

    return holdsSomethingOfOurs (oldRoot);
}

bool TonewickProcessorBase::holdsSomethingOfOurs (const juce::XmlElement& root) const
{
    static const juce::Identifier* const ourAttributes[] = { &uiWidthId, &monoOnId, &cabIrValueId, &ultraQualityOnId,
                                                             &customIrPathId, &customIrWavDataId, &customIrSampleRateId, &childStateId };

    for (int i = 0; i < root.getNumAttributes(); ++i)
    {
        const auto name = root.getAttributeName (i);

        if (std::any_of (std::begin (ourAttributes), std::end (ourAttributes), [&name] (const auto* id) { return id->toString() == name; }))
            return true;
    }

    // A parameter counts with one of our ids and a value that would be read.
    const auto isOurs = [this] (const juce::XmlElement& param)
    {
        return parameters.getParameter (param.getStringAttribute ("id")) != nullptr
               && kx::outside::readFloat (param.getStringAttribute ("value")).has_value();
    };

    for (auto* param : root.getChildWithTagNameIterator (legacyParamTag.toString()))
        if (isOurs (*param))
            return true;

    if (const auto* params = root.getChildByName (parameters.state.getType()))
        for (auto* param : params->getChildIterator())
            if (isOurs (*param))
                return true;

    // A saved graph counts with a node that a live one takes.
    if (const auto* graphState = findChildIgnoringCase (root, Graph::graphAttrName); graphState != nullptr && graph != nullptr)
        return ! chooseSavedNodes (*graphState, graph->graph, nodeInstanceId).chosen.empty();

    return false;
}

std::unique_ptr<juce::XmlElement> TonewickProcessorBase::setLegacyStateInformation (const void* data, int sizeInBytes)
{
    juce::String whyNot;
    const auto oldRoot = parseState (data, sizeInBytes, getName(), whyNot);

    if (oldRoot == nullptr)
    {
        log ("Error: oldStateXml is null. Can not load state.");
        return nullptr;
    }

    return convertLegacyState (*oldRoot);
}

std::unique_ptr<juce::XmlElement> TonewickProcessorBase::convertLegacyState (const juce::XmlElement& oldRoot)
{
    // Another plug-in's state has no version either: only one of ours is converted, so that a
    // foreign one never resets the sound or names a file to load.
    if (! isRecognisedLegacyState (oldRoot))
    {
        log ("Error: a state without version that is not one of ours (" + oldRoot.getTagName() + ") is refused");
        return nullptr;
    }

    log ("old state:" + oldRoot.toString());

    auto params = std::make_unique<juce::XmlElement> (parameters.state.getType());

    for (auto* oldParam : oldRoot.getChildWithTagNameIterator (legacyParamTag.toString()))
    {
        if (parameters.getParameter (oldParam->getStringAttribute ("id")) == nullptr)
        {
            log ("Skipped a parameter this version does not have: " + oldParam->getStringAttribute ("id").substring (0, 64));
            continue;
        }

        // A value that is not a number keeps the parameter's current value.
        const auto id = oldParam->getStringAttribute ("id");
        const auto value = kx::outside::readFloat (oldParam->getStringAttribute ("value"));

        auto* param = params->createNewChildElement (legacyParamTag);
        param->setAttribute ("id", id);
        param->setAttribute ("value", value.has_value() ? *value : parameters.getRawParameterValue (id)->load());
    }

    auto newRoot = std::make_unique<juce::XmlElement> (stateTag);
    newRoot->addChildElement (params.release());

    for (int i = 0; i < oldRoot.getNumAttributes(); ++i)
        newRoot->setAttribute (oldRoot.getAttributeName (i), oldRoot.getAttributeValue (i));

    if (newRoot->hasAttribute (customIrPathId.toString()))
    {
        const auto path = newRoot->getStringAttribute (customIrPathId);
        const auto cab = kx::outside::readInteger (newRoot->getStringAttribute (cabIrValueId, "0")).value_or (CabProcessor::noCabinet);

        if (cab == CabProcessor::customCabinet || isRegularFilePath (path))
        {
            if (setCustomIRPath (path))
            {
                newRoot->setAttribute (customIrWavDataId, customIr.toBase64());
                newRoot->setAttribute (customIrSampleRateId, customIr.getSampleRate());
            }
            else if (cab == CabProcessor::customCabinet)
            {
                newRoot->setAttribute (cabIrValueId, (int) CabProcessor::noCabinet);
            }
        }
        else
        {
            newRoot->removeAttribute (customIrPathId);
        }
    }

    log ("new state tree: " + newRoot->toString());
    return newRoot;
}

//==============================================================================
void TonewickProcessorBase::loadGraphState (const juce::XmlElement& graphElement)
{
    if (! graphElement.getTagName().equalsIgnoreCase (Graph::graphAttrName))
    {
        log ("No graph state found in XML");
        return;
    }

    const Nimbleworks::ScopedGraphEdit edit;
    const auto choice = chooseSavedNodes (graphElement, graph->graph, nodeInstanceId);

    // A module is handed what it saved, and only when that differs from what it holds: one whose
    // settings did not change is not touched at all and plays on as it was.
    for (const auto& chosen : choice.chosen)
    {
        auto* liveNode = graph->graph.getNodeForId (chosen.live);

        if (liveNode == nullptr)
            continue;

        auto& module = *liveNode->getProcessor();
        juce::MemoryBlock current;
        module.getStateInformation (current);

        if (current == chosen.state)
            continue;

        log ("Module " + module.getName() + " takes its saved state");
        module.setStateInformation (chosen.state.getData(), (int) chosen.state.getSize());
    }

    // Saved nodes that no live node takes are only reported.
    for (auto* filter : graphElement.getChildWithTagNameIterator (Graph::filterAttrName))
        if (const auto uid = savedNodeProperty (*filter, Graph::nodeId); ! uid.has_value() || ! choice.takes (Graph::NodeID { (juce::uint32) *uid }))
            log ("Node not found in graph. Factory ID: " + juce::String (savedNodeProperty (*filter, Graph::factoryId).value_or (-1))
                 + " Instance ID: " + juce::String (savedNodeProperty (*filter, nodeInstanceId.toString()).value_or (-1)));
}

//==============================================================================
bool TonewickProcessorBase::setCustomIRPath (juce::StringRef path)
{
    const juce::String pathText (path);
    const auto file = juce::File::isAbsolutePath (pathText) ? juce::File (pathText) : juce::File();
    auto result = ImpulseResponseFileReader::read (file);

    if (! result.wasOk())
    {
        log ("Error: IR file refused: " + result.message);

        {
            const std::lock_guard lock (customIrErrorLock);
            customIrErrorReason = result.message;
        }

        using Error = ImpulseResponseFileReader::Error;

        if (result.error == Error::readFailed)
            customIrReadError = true;
        else if (result.error == Error::tooLong)
            customIrTooLongError = true;
        else
            customIrLoadError = true;

        return false;
    }

    customIr.setSamples (std::move (result.samples), result.sampleRate);
    installCustomImpulseResponse();
    customIr.setPath (pathText);

    cabIrValue = (int) CabProcessor::customCabinet;
    onCabSelectionChanged (CabProcessor::customCabinet);
    selectCabinetFromMessageThread();
    onCabSelectionChanged (cabIrValue.load());
    return true;
}

void TonewickProcessorBase::resetNeedsToDisplayCustomIrError()
{
    customIrLoadError = false;
    customIrReadError = false;
    customIrTooLongError = false;

    const std::lock_guard lock (customIrErrorLock);
    customIrErrorReason.clear();
}

juce::String TonewickProcessorBase::getCustomIrErrorReason() const
{
    const std::lock_guard lock (customIrErrorLock);
    return customIrErrorReason;
}

void TonewickProcessorBase::installCustomImpulseResponse()
{
    // Given again, the same response would restart the convolution's history under a fade.
    if (cabProcessor == nullptr || ! customIr.hasResponse() || installedCustomIrVersion == customIr.getVersion())
        return;

    installedCustomIrVersion = customIr.getVersion();

    // The module trims and normalises in place; the processor keeps the file's samples, so that
    // what it saves does not change with every load.
    auto samples = customIr.getSamples();
    const auto converted = cabProcessor->normaliseInpulseResponse (samples, customIr.getSampleRate(),
                                                                   cabProcessor->normalisesCustomIRManually(), false);
    const auto result = cabProcessor->setCustomImpulseResponse (converted);

    if (result.failed())
        log ("Error: custom IR not installed: " + result.getErrorMessage());
}

void TonewickProcessorBase::selectCabinetFromMessageThread()
{
    if (cabProcessor == nullptr)
        return;

    const ScopedCabHandOver handOver (cabHandOverBusy);
    applyCabinetChoice (cabIrValue.load());
}

bool TonewickProcessorBase::applyCabinetChoice (int index)
{
    if (cabProcessor != nullptr && ! cabProcessor->setSelectedImpulseResponse (index, false))
    {
        auto refused = index;
        cabIrValue.compare_exchange_strong (refused, appliedCabIrValue.load());
        return false;
    }

    appliedCabIrValue = index;
    return true;
}

bool TonewickProcessorBase::isPlayableCabinet (int index) const
{
    if (cabProcessor == nullptr)
        return juce::isPositiveAndNotGreaterThan (index, (int) CabProcessor::thirdCabinet);

    if (index == CabProcessor::customCabinet && customIr.hasResponse())
        return true;

    return cabProcessor->acceptsIndex (index);
}
