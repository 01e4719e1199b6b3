#pragma once

#include "KX_dsp_modules/module_base/BypassMixer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    Base of the graph modules that carry their own bypass switch.

    A module keeps its tunable settings in moduleTree (saved as the module's state) and runs its
    DSP through processWithBypassChecks(), which
      - lets the bypass follow a linked module's bypass,
      - fades the output out and then skips the module while the processor's skip gate reports a
        silent input,
      - cross-fades between dry and processed signal whenever the bypass switch changes.
*/
class KorvaneProcessorModuleBase : public juce::AudioProcessor,
                                   public juce::ValueTree::Listener
{
public:
    enum class EffectType
    {
        insert = 0,  // dry signal is the module's input; bypassed output is the input untouched
        wetOnly = 1  // dry signal is silence; bypassed output is silence
    };

    using ProcessFunction = std::function<void (juce::AudioBuffer<float>&)>;

    KorvaneProcessorModuleBase (const juce::String& moduleName,
                                int maximumWetLatencyInSamples,
                                const juce::AudioProcessor::BusesProperties& buses);
    ~KorvaneProcessorModuleBase() override;

    //==============================================================================
    const juce::String getName() const override { return name; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter.get(); }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void numChannelsChanged() override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    /** Runs process on buffer in place, honouring the linked bypass, the skip gate and the
        bypass cross-fade. Call once per block on the audio thread. */
    void processWithBypassChecks (EffectType effectType, juce::AudioBuffer<float>& buffer, const ProcessFunction& process);

    //==============================================================================
    // Linking members, set by the owner right after creating the modules.

    /** This module's bypass follows this parameter while its owner lives. */
    std::weak_ptr<juce::AudioParameterBool> linkedBypassParameter;
    /** The processor's per-block skip verdict; null when the module never skips. */
    std::atomic<bool>* skipGateClosed = nullptr;
    /** Fade-out length when the skip gate closes; 0 skips at once. */
    double gateFadeSeconds = 0.0;

    /** Shared so that another module can link its bypass to this one. */
    std::shared_ptr<juce::AudioParameterBool> getSharedBypassParameter() const { return bypassParameter; }
    juce::ValueTree& getModuleTree() noexcept { return moduleTree; }

protected:
    /** Sets this module's bypass switch from any thread, the audio thread included: the switch
        and the bypass mixer change directly, without JUCE's listener calls, which take locks.
        The switch is the module's own, not a host parameter, and the mixer is its listener. */
    void setBypassDirectly (bool shouldBeBypassed);

    std::shared_ptr<juce::AudioParameterBool> bypassParameter;
    juce::String name;
    juce::ValueTree moduleTree;
    kx::BypassMixer<float> bypassMixer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gateFade;
    juce::AudioBuffer<float> silentDryBuffer;

private:
    bool isBypassed() const noexcept { return bypassParameter != nullptr && bypassParameter->get(); }
    void followLinkedBypass();
    void dropBlockIfNotFinite (juce::AudioBuffer<float>& buffer);
    int getMaxChannelCount() const { return juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneProcessorModuleBase)
};
