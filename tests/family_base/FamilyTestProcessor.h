#pragma once

#include "KX_dsp_modules/smoothing/SmootherResettable.h"
#include "Tonewick_core/processor/TonewickProcessorBase.h"
#include "amp/GemelConfig.h"
#include "cabinet/GemelCabConfig.h"
#include "common/LogCapture.h"
#include "common/ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace FamilyTest
{
/** The edition's amplifier, recording what reaches it: the chain's first module. */
class ProbeAmp : public AmpProcessor, public kx::SmootherResettable
{
public:
    explicit ProbeAmp (SkipGate<float>& skipGate) : AmpProcessor (skipGate, std::make_unique<GemelConfig>()) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        lastInput.makeCopyOf (buffer, true);
        longestBlock = juce::jmax (longestBlock, buffer.getNumSamples());
        AmpProcessor::processBlock (buffer, midi);
    }

    void resetSmoothers() override { ++smootherResets; }

    juce::AudioBuffer<float> lastInput;
    int longestBlock = 0;
    int smootherResets = 0;
};

/** The edition's cabinets, noting which cabinet was selected when each block reached them. */
class ProbeCab : public CabProcessor
{
public:
    ProbeCab() : CabProcessor (GemelCabConfig()) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        selectedWhenProcessed.push_back (getSelectedIndex());
        CabProcessor::processBlock (buffer, midi);
    }

    std::vector<int> selectedWhenProcessed;
};

/** The family base over the real chain (the edition's amplifier and cabinets, the Vorlex drive),
    with no editor or state of its own. */
class Processor : public TonewickProcessorBase
{
public:
    Processor() : TonewickProcessorBase (std::make_unique<Nimbleworks::ModuleFactory> (constructors (*this)), layout()) {}

    static Nimbleworks::ModuleFactory::CreatorMap constructors (TonewickProcessorBase& owner)
    {
        auto map = getFamilyModuleConstructors (owner);
        auto* processor = &owner;
        map[ampModuleKey] = [processor] { return std::make_unique<ProbeAmp> (processor->skipGate); };
        map[cabModuleKey] = [] { return std::make_unique<ProbeCab>(); };
        return map;
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        auto list = createFamilyParameterList();
        return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Switches the amplifier, cabinet and drive off with their own switches, so the chain passes
        its input through unchanged and the block path's own work can be measured exactly. Takes
        effect without a cross-fade when called before preparation. */
    void switchModulesOff()
    {
        guiState.setProperty (ampDspBypassId, true, nullptr);
        guiState.setProperty (vorlexBypassId, true, nullptr);
        cabIrValue = CabProcessor::noCabinet;
    }

    ProbeAmp& amp() { return *dynamic_cast<ProbeAmp*> (ampProcessor); }
    ProbeCab& cab() { return *dynamic_cast<ProbeCab*> (cabProcessor); }

    void tickChannelConfigTimer() { channelConfigTimer.timerCallback(); }

    void set (const juce::ParameterID& id, float plainValue)
    {
        auto* parameter = parameters.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float getPlain (const juce::ParameterID& id) { return parameters.getRawParameterValue (id.getParamID())->load(); }

    using TonewickProcessorBase::lastGateMode;
    using TonewickProcessorBase::lastGateThresholdDb;
};

using test_support::layoutOf;

/** A buffer wide enough for the processor's layout, each input channel filled by `fill (channel, i)`. */
template <typename Fill>
juce::AudioBuffer<float> makeBlock (const juce::AudioProcessor& processor, int numSamples, Fill fill)
{
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), numSamples);
    buffer.clear();
    for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, fill (c, i));
    return buffer;
}

using test_support::LogCapture;
} // namespace FamilyTest
