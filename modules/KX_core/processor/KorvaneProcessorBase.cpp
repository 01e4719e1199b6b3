/*
 * Common base of the processors: it tracks the channel configuration, reads parameters by id,
 * delays audio to match the reported latency and wires up the preset manager. The mono switch and
 * the bus channel counts together decide the configuration, which is recomputed after either
 * changes and published to both the GUI tree and a member for the audio code. The preset manager
 * is connected after construction through initializeStateAndPresetManager, which hands it pointers
 * to this object's members. prepareLatencyDelay must run before audio passes through the delay.
 */
#include "KorvaneProcessorBase.h"

#include "KX_core/presets/StateAndPresetManager.h"

using KorvaneDigital::HostEnvironment;

// Hosts and saved states find the parameter by this text, so changing it would orphan existing
// automation and settings. The number is JUCE's version hint.
const juce::ParameterID KorvaneProcessorBase::DspQualityParamId { "DSP-Quality", 3 };
const juce::Identifier KorvaneProcessorBase::monoInputModeId { "monoInputMode" };
const juce::Identifier KorvaneProcessorBase::numInputChannelsId { "numInputChannels" };
const juce::Identifier KorvaneProcessorBase::numOutputChannelsId { "numOutputChannels" };
const juce::String KorvaneProcessorBase::channelConfigPropertyId { "channelConfig" };
const juce::String KorvaneProcessorBase::defaultProgramName { "Default" };

namespace
{
const juce::String dspQualityNullWarning = "Warning: dspQualityParam is nullptr";
}

juce::String KorvaneProcessorBase::getChannelConfigDisplayString (int config)
{
    // Takes an int because the GUI tree stores the configuration as one; a value outside the enum
    // gives "Unknown".
    switch (config)
    {
        case Mono:         return "Mono";
        case Stereo:       return "Stereo";
        case MonoToStereo: return "Mono to Stereo";
        default:           return "Unknown";
    }
}

// Called while the AudioProcessor base is being constructed, so it must not touch any member.
KorvaneProcessorBase::BusesProperties KorvaneProcessorBase::makeDefaultBusLayout()
{
    return BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KorvaneProcessorBase::KorvaneProcessorBase (juce::AudioProcessorValueTreeState& parameters, const CoreResources& resources)
    : AudioProcessor (makeDefaultBusLayout()),
      apvts (parameters),
      resourceTable (resources.table),
      metronome (resources.metronomeSounds)
{
    kx::SharedSilentLogger::attach();

    // The application's metronome starts at the pop-up's first tempo; every editor then reads
    // the engine's state back, so a reopened window shows the tempo in use.
    if (wrapperType == wrapperType_Standalone)
        metronome.setBpm (120);

    // Gives the switch a value before the first refresh reads it; setDefaultStereoSetting then
    // replaces it with the host's preference.
    guiState.setProperty (monoInputModeId, true, nullptr);
    refreshChannelConfig();
    setDefaultStereoSetting();
    // Called here because the tree needs its channel counts before any layout change. In a
    // constructor this reaches this class's version, not an override in a product.
    numChannelsChanged();
    refreshChannelConfig();
}

KorvaneProcessorBase::~KorvaneProcessorBase()
{
    kx::SharedSilentLogger::detach();
}

//==============================================================================
std::vector<std::unique_ptr<juce::RangedAudioParameter>> KorvaneProcessorBase::getParameters()
{
    return createCoreParameters();
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> KorvaneProcessorBase::createCoreParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    // The display name becomes "DSP Quality". Default index 1 is "High", so a new instance starts
    // with ultra quality on, and hosts are told not to automate it.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        DspQualityParamId, DspQualityParamId.getParamID().replace ("-", " "), juce::StringArray { "Normal", "High" }, 1,
        juce::AudioParameterChoiceAttributes().withAutomatable (false)));
    return params;
}

bool KorvaneProcessorBase::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto inputs = layout.getMainInputChannels();
    const auto outputs = layout.getMainOutputChannels();

    // AAX refuses layouts that narrow, such as 2 in and 1 out; other wrappers may use that one.
    if (HostEnvironment::current().isAax() && inputs > outputs)
        return false;

    return inputs <= 2 && outputs <= 2;
}

void KorvaneProcessorBase::numChannelsChanged()
{
    guiState.setProperty (numInputChannelsId, getTotalNumInputChannels(), nullptr);
    guiState.setProperty (numOutputChannelsId, getTotalNumOutputChannels(), nullptr);
    refreshChannelConfig();
}

//==============================================================================
KorvaneProcessorBase::ChannelConfig KorvaneProcessorBase::getChannelConfig() const
{
    const auto inputs = getTotalNumInputChannels();
    const auto outputs = getTotalNumOutputChannels();

    // Mono to stereo needs two outputs for its panner: one output takes the mono chain.
    if (inputs >= 2)
        return getIsMono() ? (outputs >= 2 ? MonoToStereo : Mono) : Stereo;

    if (inputs == 1 && outputs == 2)
        return MonoToStereo;

    if (inputs == 1 && outputs == 1)
        return Mono;

    // Reached by the remaining layouts, for instance one without inputs.
    return Stereo;
}

void KorvaneProcessorBase::refreshChannelConfig()
{
    // Computed once and written to both places, so the audio side and the editor get the same
    // answer.
    const auto config = getChannelConfig();
    channelConfigForAudio = config;
    guiState.setProperty (juce::Identifier (channelConfigPropertyId), (int) config, nullptr);
}

void KorvaneProcessorBase::setMonoOn (bool shouldBeMono)
{
    // Must precede the refresh, which reads the switch back through getIsMono.
    guiState.setProperty (monoInputModeId, shouldBeMono, nullptr);
    refreshChannelConfig();
}

bool KorvaneProcessorBase::getIsMono() const
{
    return guiState.getProperty (monoInputModeId, true);
}

void KorvaneProcessorBase::notifyHostOfStateChange()
{
    // Tells the host that state outside the parameters changed, which it could not notice by
    // itself.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void KorvaneProcessorBase::setDefaultStereoSetting()
{
    setMonoOn (! HostEnvironment::current().prefersStereoInput());
}

void KorvaneProcessorBase::setupSpec (double sampleRate, juce::uint32 maximumBlockSize, juce::uint32 numChannels)
{
    spec = { sampleRate, maximumBlockSize, numChannels };
}

int KorvaneProcessorBase::getMaxChannels() const
{
    return juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

//==============================================================================
float KorvaneProcessorBase::getParameterFloat (const juce::String& id) const
{
    // An unknown id has no value to read and gives 0, so a mistyped id reads as a parameter at
    // zero rather than crashing.
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load();

    return 0.0f;
}

float KorvaneProcessorBase::getParameterBool (const juce::String& id) const
{
    // Exactly 0.5 counts as off.
    return getParameterFloat (id) > 0.5f ? 1.0f : 0.0f;
}

juce::String KorvaneProcessorBase::getParameterChoiceName (const juce::String& id) const
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (id)))
    {
        // The raw value of a choice parameter is its index, held as a float; it is rounded and
        // kept within the list before use.
        const auto index = juce::jlimit (0, choice->choices.size() - 1, juce::roundToInt (getParameterFloat (id)));
        return choice->choices[index];
    }

    return {};
}

bool KorvaneProcessorBase::getIsUltraQualityOn() const
{
    if (dspQualityParam == nullptr)
    {
        juce::Logger::writeToLog (dspQualityNullWarning);
        return false;
    }

    return dspQualityParam->getIndex() == 1;
}

void KorvaneProcessorBase::setUltraQualityOn (bool shouldBeOn)
{
    if (dspQualityParam == nullptr)
    {
        juce::Logger::writeToLog (dspQualityNullWarning);
        return;
    }

    // Takes a normalised value: with two choices, 0 selects "Normal" and 1 selects "High".
    dspQualityParam->setValueNotifyingHost (shouldBeOn ? 1.0f : 0.0f);
}

//==============================================================================
void KorvaneProcessorBase::prepareLatencyDelay (double sampleRate, int blockSize)
{
    // The host is told the full latency, while the line delays by that minus the offset: latency
    // 100 and offset 30 report 100 and delay by 70. The maximum is set before the delay so that
    // the line has room for it.
    const auto [latency, offset] = calculateLatency();
    setLatencySamples (latency);

    latencyDelay.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    latencyDelay.setMaximumDelayInSamples (juce::jmax (0, latency));
    latencyDelay.setDelay ((float) juce::jmax (0, latency - offset));
    latencyDelay.reset();
}

void KorvaneProcessorBase::updateLatencyDelay()
{
    // Neither reports the latency to the host nor enlarges the line; a latency above the prepared
    // one needs prepareLatencyDelay.
    const auto [latency, offset] = calculateLatency();
    latencyDelay.setDelay ((float) juce::jmax (0, latency - offset));
    latencyDelay.reset();
}

void KorvaneProcessorBase::updateLatencyDelayIfNeeded()
{
    const auto latency = calculateLatency().first;

    // The reset discards the samples waiting in the line, so it is skipped while the delay already
    // matches.
    if ((float) latency != latencyDelay.getDelay())
    {
        latencyDelay.setDelay ((float) juce::jmax (0, latency));
        latencyDelay.reset();
    }
}

void KorvaneProcessorBase::processWithLatencyDelay (juce::dsp::AudioBlock<float> block)
{
    // The delay line holds two channels; a wider block is never produced by the accepted layouts.
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer ((size_t) channel);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            // Pushing before popping lets a delay of 0 return the same sample; with a delay of 3,
            // output i is input i - 3. The block is overwritten in place.
            latencyDelay.pushSample (channel, samples[i]);
            samples[i] = latencyDelay.popSample (channel);
        }
    }
}

//==============================================================================
void KorvaneProcessorBase::initializeStateAndPresetManager (StateAndPresetManager* manager)
{
    presetManager = manager;

    if (presetManager == nullptr)
        return;

    // Both callbacks capture this object and only raise flags, so the manager must not call them
    // after the processor is gone.
    presetManager->onStateLoadingStart = [this] { presetStateLoadStarted = true; };
    presetManager->onStateLoadingEnd = [this] { presetStateLoaded = true; };

    const auto environment = HostEnvironment::current();
    presetManager->setIsStandalone (environment.isStandalone());

    // The manager keeps these addresses, so the members must outlive its use of them. They are
    // connected before the default preset loads, so that load can already reach them.
    presetManager->connectCustomIrBuffers (&customIrBuffers);
    presetManager->connectSectionStates (sectionStates.data());
    presetManager->connectProToolsFirstLoadValue (&proToolsFirstLoadValue);
    presetManager->connectCurrentlyChosenSection (&currentlyChosenSection);

    // Only Pro Tools with the AAX wrapper skips the default preset; AAX in another host still
    // loads it. Clearing the history afterwards keeps the user from undoing that initial load.
    if (! (environment.isProTools() && environment.isAax()))
    {
        presetManager->initDefaultPreset();
        undoManager.clearUndoHistory();
    }
}

void KorvaneProcessorBase::flipSectionState (int index)
{
    // An index outside the array is ignored, and the preset is not marked modified.
    if (! juce::isPositiveAndBelow (index, (int) sectionStates.size()))
        return;

    sectionStates[(size_t) index] = ! sectionStates[(size_t) index].load();

    // A section state is a plain atomic, not a parameter, so the manager has to be told of the
    // change explicitly.
    if (presetManager != nullptr)
        presetManager->modifiedCurrentPreset();
}
