#pragma once

#include "KX_core/assets/ResourceTable.h"
#include "KX_core/buffers/OpalineBuffer.h"
#include "KX_core/logging/Logger.h"
#include "KX_core/metronome/Metronome.h"
#include "KX_core/news/WebsiteNewsGetter.h"
#include "KX_core/processor/CoreParams.h"
#include "KX_core/processor/HostEnvironment.h"
#include "KX_core/recorder/Recorder.h"
#include "KX_core/tuner/Tuner.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class StateAndPresetManager;

/** The maker's common audio processor: bus layouts and channel configuration, the GuiState tree,
    the "DSP-Quality" parameter, the practice-tool engines, a silent logger and a whole-sample
    latency delay. It processes no audio itself: the derived layers prepare, process, save and
    restore, and fill in the virtual steps below. */
class KorvaneProcessorBase : public juce::AudioProcessor
{
public:
    enum ChannelConfig
    {
        Mono = 0,         // one input channel, one output channel
        Stereo = 1,
        MonoToStereo = 2  // one input feeds two output channels
    };

    static juce::String getChannelConfigDisplayString (int config);

    static const juce::ParameterID DspQualityParamId;
    static const juce::Identifier monoInputModeId;
    static const juce::Identifier numInputChannelsId;
    static const juce::Identifier numOutputChannelsId;
    static const juce::String channelConfigPropertyId;
    /** The name of the one program. */
    static const juce::String defaultProgramName;

    /** `parameters` is owned by the derived processor and may still be unbuilt here: the base
        only reads it once construction is over. The product hands in its resources; without
        them the base uses the installed resource table. */
    explicit KorvaneProcessorBase (juce::AudioProcessorValueTreeState& parameters,
                                   const CoreResources& resources = CoreResources::fromInstalledTable());
    ~KorvaneProcessorBase() override;

    //==============================================================================
    /** The parameters this layer contributes: "DSP-Quality". Derived layers append theirs. */
    virtual std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters();
    /** The same list, for a derived layer that builds its parameters before the base exists. */
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> createCoreParameters();
    virtual void addParameterListeners() {}
    /** Latency to report and an offset subtracted from it for the latency delay. */
    virtual std::pair<int, int> calculateLatency() { return { 0, 0 }; }
    virtual BusesProperties createBusLayout() { return makeDefaultBusLayout(); }

    //==============================================================================
    const juce::String getName() const override { return "Tonewick - Gemel"; }
    // The plug-in has no event bus: it neither takes nor sends MIDI.
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** Hosts and validators expect every program to have a name. */
    const juce::String getProgramName (int) override { return defaultProgramName; }
    void changeProgramName (int, const juce::String&) override {}
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void numChannelsChanged() override;

    //==============================================================================
    /** Message thread: reads the GuiState tree. The audio thread reads channelConfigForAudio. */
    ChannelConfig getChannelConfig() const;
    /** Publishes the channel configuration the current settings give, to the audio thread and
        the GuiState tree. A derived layer that rewires on a new configuration overrides it. */
    virtual void refreshChannelConfig();
    void setMonoOn (bool shouldBeMono);
    bool getIsMono() const;

    /** Tells the host that the saved state changed while no parameter did (a cabinet, an impulse
        response, the input mode), so that it marks the project as modified. For the user's own
        changes only: never for a state that the host itself restores. */
    void notifyHostOfStateChange();
    void setDefaultStereoSetting();
    void setupSpec (double sampleRate, juce::uint32 maximumBlockSize, juce::uint32 numChannels);
    int getMaxChannels() const;

    float getParameterFloat (const juce::String& id) const;
    float getParameterBool (const juce::String& id) const;
    juce::String getParameterChoiceName (const juce::String& id) const;

    bool getIsUltraQualityOn() const;
    void setUltraQualityOn (bool shouldBeOn);

    void prepareLatencyDelay (double sampleRate, int blockSize);
    void updateLatencyDelay();
    void updateLatencyDelayIfNeeded();
    void processWithLatencyDelay (juce::dsp::AudioBlock<float> block);

    void initializeStateAndPresetManager (StateAndPresetManager* manager);
    void flipSectionState (int index);

    //==============================================================================
    juce::AudioProcessorValueTreeState& apvts;
    /** The product's compiled-in resources (the main skin's images read them). */
    const ResourceTable resourceTable;
    Recorder recorder;
    Metronome metronome;
    Tuner tuner;
    WebsiteNewsGetter newsGetter { {} };
    StateAndPresetManager* presetManager = nullptr;
    juce::UndoManager undoManager { 30000, 30 };
    juce::ValueTree guiState { "GuiState" };
    int currentlyChosenSection = 1;
    std::array<std::atomic<bool>, 5> sectionStates { true, true, true, true, true };
    juce::dsp::ProcessSpec spec { 44100.0, 128, 2 };
    juce::AudioParameterChoice* dspQualityParam = nullptr;
    std::atomic<bool> presetStateLoadStarted { false };
    std::atomic<bool> presetStateLoaded { false };
    bool proToolsFirstLoadValue = true;
    std::array<OpalineBuffer, 2> customIrBufferStorage;
    std::array<OpalineBuffer*, 2> customIrBuffers { &customIrBufferStorage[0], &customIrBufferStorage[1] };
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> latencyDelay;
    /** Copy of "channelConfig" for the audio thread, written together with it. */
    std::atomic<int> channelConfigForAudio { Stereo };

protected:
    static BusesProperties makeDefaultBusLayout();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneProcessorBase)
};
