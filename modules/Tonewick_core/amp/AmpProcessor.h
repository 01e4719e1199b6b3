#pragma once

#include "KX_dsp_modules/models/ModelsManager.h"
#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"
#include "KX_dsp_modules/resampler/AudioResampler.h"
#include "KX_dsp_modules/resampler/HostBandLimit.h"
#include "Tonewick_core/amp/AmpModelState.h"
#include "Tonewick_core/amp/TonewickConfigBase.h"
#include "Tonewick_core/gate/SkipGate.h"
#include "dsp_utils/ChannelLockstep.h"
#include "dsp_utils/SoftClipper.h"

#include <memory>

/**
    The neural amplifier module ("Amp").

    Per host block: the internal clipper stage (unless the configuration bypasses it), up-sampling
    to the models' rate (96 kHz), and per channel at that rate drive gain, optional voicing EQ,
    the playing LSTM conditioned per sample on the smoothed knob, optional voicing EQ, the
    model's 1 Hz high-pass, make-up gain, output gain and optional polarity inversion. When the
    playing model changes, both models run and are cross-faded over 5 ms with equal gain (their
    weights, a smooth step, sum to one: alike outputs never swell). Then
    a band limit at the host's band edge (so that the model's harmonics above the host's Nyquist
    frequency do not fold back), down-sampling into the host block and, while the skip gate
    opens or closes, its gain.

    A model that could not be registered or built leaves the module passing its input through;
    getModelLoadResult() reports why.
*/
class AmpProcessor : public KorvaneProcessorModuleBase
{
public:
    static const juce::Identifier ampClipperInId;
    static const juce::Identifier ampClipperOutId;
    static const juce::Identifier ampDspOutId;

    AmpProcessor (SkipGate<float>& skipGate, std::unique_ptr<TonewickConfigBase> config);
    ~AmpProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void setClipperIOParams (float inDb, float outDb);
    void setGainParameters (float unused, float outDb);
    void setOrbdialParam (float knob, bool resetNow);
    void setDefaultDevValues();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Ok when every model registered and was built at the last preparation; otherwise the
        first failure. */
    juce::Result getModelLoadResult() const { return modelLoadResult; }

    TonewickConfigBase& getConfig() noexcept { return *config; }
    KorvaneDigital::ModelsManager& getModelsManager() noexcept { return modelsManager; }
    AmpModelState* getModelState (const juce::Identifier& id) noexcept;

    /** Model-rate samples of the last processed block (the last chunk of it, when a block was
        longer than the prepared size). */
    int getLastModelBlockSize() const noexcept { return lastModelBlockSize; }
    double getLatencyInHostSamples() const noexcept { return resampler.getDelayInHostSamples(); }

    /** Whether two equal channels may be run as one and copied (on by default). Only while
        every block since preparation had two equal channels is that the same, to the bit, as
        running both; the first block that differs gives channel 1 channel 0's model state and
        runs both from then until the next preparation. Off, every channel always runs. */
    void setChannelSharingAllowed (bool allowed) noexcept { lockstep.setAllowed (allowed); }

    /** True while the channels are still run as one (see setChannelSharingAllowed()). */
    bool areChannelsInStep() const noexcept { return lockstep.isInStep(); }

private:
    using ModelContainer = KorvaneDigital::ModelsManager::ModelContainer;

    void processChunk (juce::dsp::AudioBlock<float> block, int skipGainOffset, bool shareChannels) noexcept;
    void runModelChain (ModelContainer& engine, AmpModelState& state, juce::dsp::AudioBlock<float>& block, bool shareChannels) noexcept;
    void putEngineManagerAtRest() noexcept;
    AmpModelState* findState (ModelContainer* engine) noexcept;
    void noteFailure (const juce::Result& result);

    KorvaneDigital::ModelsManager modelsManager;
    TonewickConfigBase::ModelStates modelStates;
    std::unique_ptr<TonewickConfigBase> config;
    KorvaneDigital::DefaultAudioResampler resampler;
    KorvaneDigital::HostBandLimit hostBandLimit;
    dsputils::SoftClipper<15> softClipper;
    SkipGate<float>& skipGate;
    juce::AudioBuffer<float> fadeScratch;

    juce::Result registrationResult = juce::Result::ok();
    juce::Result modelLoadResult = juce::Result::ok();
    int preparedHostBlockSize = 0;
    int preparedModelBlockSize = 0;
    int lastModelBlockSize = 0;
    dsputils::ChannelLockstep lockstep;
    bool conversionWentBad = false; // this block's conversion up met a sample that is not finite

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessor)
};
