#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"

#include "bounded_xml/BoundedXml.h"
#include "dsp_utils/FiniteSignal.h"
#include "outside_values/NumberText.h"

namespace
{
/** The module reads its numbers as floats: "abc" or "" would read as 0, "nan" and "1e400" are
    not finite, and 1e300 is beyond a float. Such a value keeps the live one; a key that the live
    tree does not hold as a number is the module's own to read. */
void keepNumbersThatDoNotRead (juce::ValueTree& restored, const juce::ValueTree& live)
{
    for (int i = restored.getNumProperties(); --i >= 0;)
    {
        const auto key = restored.getPropertyName (i);
        const auto* current = live.getPropertyPointer (key);

        // A loaded tree holds its numbers as text: the live value is a number if it reads as one.
        if (current == nullptr || ! kx::outside::readNumber (*current).has_value())
            continue;

        if (! kx::outside::readFloat (restored[key]).has_value())
            restored.setProperty (key, *current, nullptr);
    }
}
} // namespace

KorvaneProcessorModuleBase::KorvaneProcessorModuleBase (const juce::String& moduleName,
                                                        int maximumWetLatencyInSamples,
                                                        const juce::AudioProcessor::BusesProperties& buses)
    : juce::AudioProcessor (buses),
      bypassParameter (std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "bypass", 0 }, "Bypass", false)),
      name (moduleName),
      moduleTree (juce::Identifier (moduleName.isNotEmpty() ? moduleName : juce::String ("Module"))),
      bypassMixer (maximumWetLatencyInSamples, bypassParameter.get())
{
    gateFade.setCurrentAndTargetValue (1.0f);
    moduleTree.addListener (this);
}

KorvaneProcessorModuleBase::~KorvaneProcessorModuleBase()
{
    moduleTree.removeListener (this);
}

void KorvaneProcessorModuleBase::getStateInformation (juce::MemoryBlock& destData)
{
    const auto xml = moduleTree.createCopy().toXmlString();
    destData.replaceAll (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
}

void KorvaneProcessorModuleBase::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
    {
        juce::Logger::writeToLog ("KorvaneProcessorModuleBase::setStateInformation: empty state for " + name + ", kept the current settings");
        return;
    }

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);

    // The bytes come from a saved project: nesting that would exhaust the parser's stack, or a
    // size no module's settings reach, is refused before the parser sees it.
    kx::xml::Verdict verdict;
    const auto xml = kx::xml::parse (text, kx::xml::Limits {}, verdict);
    const auto restored = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();

    // A corrupt state must not wipe the module's settings: keep them and report. JUCE's parser
    // makes an element even of a cut-off tag ("<abc x="), so a tree of another type is refused
    // too, and so is one whose outer element does not close: a state cut short after its own tag
    // would otherwise clear every setting it no longer holds.
    const auto trimmed = text.trimEnd();
    const auto closesItsElement = restored.isValid()
                                  && (trimmed.endsWith ("</" + restored.getType().toString() + ">")
                                      || (restored.getNumChildren() == 0 && trimmed.endsWith ("/>")));

    if (! restored.isValid() || ! restored.hasType (moduleTree.getType()) || ! closesItsElement)
    {
        juce::Logger::writeToLog ("KorvaneProcessorModuleBase::setStateInformation: unreadable state for " + name + ", kept the current settings");
        return;
    }

    auto taken = restored.createCopy();
    keepNumbersThatDoNotRead (taken, moduleTree);
    moduleTree.copyPropertiesAndChildrenFrom (taken, nullptr);
}


void KorvaneProcessorModuleBase::numChannelsChanged()
{
    bypassMixer.updateBufferChannelCount (getMaxChannelCount());
}

void KorvaneProcessorModuleBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channels = getMaxChannelCount();
    const auto blockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);

    bypassMixer.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });

    if (silentDryBuffer.getNumChannels() != channels || silentDryBuffer.getNumSamples() != blockSize)
        silentDryBuffer.setSize (channels, blockSize);
    silentDryBuffer.clear();

    gateFade.reset ((int) std::floor (sampleRate * gateFadeSeconds));
    gateFade.setCurrentAndTargetValue (1.0f);
}

void KorvaneProcessorModuleBase::followLinkedBypass()
{
    const auto linked = linkedBypassParameter.lock();
    if (linked == nullptr || bypassParameter == nullptr)
        return;

    const auto valueOf = [] (const juce::AudioProcessorParameter& parameter) { return parameter.getValue(); };
    const bool linkedBypassed = valueOf (*linked) >= 0.5f;
    if (linkedBypassed != (valueOf (*bypassParameter) >= 0.5f))
        setBypassDirectly (linkedBypassed);
}

void KorvaneProcessorModuleBase::setBypassDirectly (bool shouldBeBypassed)
{
    if (bypassParameter == nullptr)
        return;

    const auto value = shouldBeBypassed ? 1.0f : 0.0f;
    static_cast<juce::AudioProcessorParameter&> (*bypassParameter).setValue (value);
    bypassMixer.parameterValueChanged (0, value);
}

void KorvaneProcessorModuleBase::processWithBypassChecks (EffectType effectType,
                                                          juce::AudioBuffer<float>& buffer,
                                                          const ProcessFunction& process)
{
    followLinkedBypass();
    bypassMixer.applyPendingChanges();

    const bool skipRequested = skipGateClosed != nullptr && skipGateClosed->load();
    if (skipRequested)
    {
        if (! juce::approximatelyEqual (gateFade.getTargetValue(), 0.0f))
            gateFade.setTargetValue (0.0f);
    }
    else
    {
        gateFade.setCurrentAndTargetValue (1.0f);
    }

    const bool skipped = skipRequested && ! gateFade.isSmoothing();
    const bool bypassed = isBypassed() && ! bypassMixer.isSmoothing();

    if (skipped || bypassed)
    {
        // Nothing of a skipped module is heard: a bypass switched meanwhile is in force at its
        // first sound instead of fading in under it.
        if (skipped && bypassMixer.isSmoothing())
            bypassMixer.reset();

        if (effectType == EffectType::wetOnly && ! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    if (bypassMixer.isSmoothing())
    {
        if (effectType == EffectType::insert)
        {
            bypassMixer.pushDrySamples (juce::dsp::AudioBlock<const float> (buffer));
        }
        else
        {
            silentDryBuffer.setSize (buffer.getNumChannels(), buffer.getNumSamples(), false, false, true);
            silentDryBuffer.clear();
            bypassMixer.pushDrySamples (juce::dsp::AudioBlock<const float> (silentDryBuffer));
        }

        process (buffer);
        dropBlockIfNotFinite (buffer);
        bypassMixer.mixWetSamples (juce::dsp::AudioBlock<float> (buffer));

        // A fade that ends bypassed leaves state nobody will hear; one that ends active must keep
        // the state built up during the fade (a cabinet's tail), or the module clicks back in.
        if (! bypassMixer.isSmoothing() && isBypassed())
            reset();
    }
    else
    {
        process (buffer);
        dropBlockIfNotFinite (buffer);
    }

    if (gateFadeSeconds > 0.0 && gateFade.isSmoothing())
    {
        const auto numChannels = buffer.getNumChannels();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto gain = gateFade.getNextValue();
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.getWritePointer (ch)[i] *= gain;
        }

        if (! gateFade.isSmoothing())
            reset();
    }
}

void KorvaneProcessorModuleBase::dropBlockIfNotFinite (juce::AudioBuffer<float>& buffer)
{
    // A state that took in a NaN or an infinity would carry it for good (a convolution's
    // history, a reverb's tail): the block goes silent and the module starts afresh.
    if (dsputils::silenceIfNotFinite (buffer))
        reset();
}
