#pragma once

#include "KX_dsp_modules/equaliser/MultibandEQ.h"
#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"
#include "KX_dsp_modules/od_pedal/OdPedalConfigBase.h"
#include "KX_dsp_modules/od_pedal/OdPedalModel.h"
#include "KX_dsp_modules/od_pedal/OdPedalState.h"
#include "KX_dsp_modules/resampler/AudioResampler.h"
#include "dsp_utils/ChannelLockstep.h"
#include "dsp_utils/SmoothedBufferValue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <concepts>
#include <memory>
#include <vector>

namespace kx
{
/** What the pedal reads of the family's silence detector (SkipGate<float>) in each block,
    after the processor has analysed the block's input. */
struct SilenceDetectorView
{
    const bool& skip;                  // nothing to hear: the block may pass untouched
    const bool& gainsPending;          // some gain of the block is below 1
    const std::vector<float>& gains;   // one gain per sample of the block
};

/** A silence detector the pedal can follow: SkipGate<float>. */
template <typename Detector>
concept SilenceDetectorLike = requires (const Detector& d) {
    { d.skipFlag } -> std::convertible_to<bool>;
    { d.gainIsMoving } -> std::convertible_to<bool>;
    { d.gainBuffer } -> std::convertible_to<const std::vector<float>&>;
};

/**
    Neural overdrive pedal between the clipper and the compressor.

    Per channel (at most two): a subsonic high-pass, then the wet path (input trim, a recurrent
    network with its DC blocker, output trim) against a dry path through the edition's voicing
    equaliser, cross-faded over 30 ms by the state's `on` flag. The network runs on every
    block, pedal on or off, so switching only starts the fade.

    The network runs either at the host's rate, with the model the edition gives for that rate
    and its recurrent delay stretched by the rounded rate ratio (`useHostSampleRate`), or at
    the model's training rate behind a resampler.

    prepareToPlay() reads the model file, sizes everything and warms the network up (up to
    2.3 s of audio, run once and shared by both channels); processBlock() allocates nothing,
    takes no lock and throws nothing. A block longer than prepared is processed in pieces of
    the prepared length.

    Its stereo buses start disabled; the graph gives the pedal one or two channels in and as
    many out.
*/
template <int numUnits>
class OdPedalProcessor : public PlainEffectProcessor
{
public:
    using Model = OdPedalModel<numUnits>;

    static constexpr double fadeSeconds = 0.03;
    static constexpr double gainRampSeconds = 0.02;

    /** `skipGate` and `state` belong to the product processor and outlive the module. */
    template <SilenceDetectorLike Detector>
    OdPedalProcessor (Detector& skipGate, OdPedalState& state, std::unique_ptr<OdPedalConfigBase> config)
        : OdPedalProcessor (SilenceDetectorView { skipGate.skipFlag, skipGate.gainIsMoving, skipGate.gainBuffer },
                            state, std::move (config))
    {
    }

    OdPedalProcessor (SilenceDetectorView skipGate, OdPedalState& state, std::unique_ptr<OdPedalConfigBase> config);
    ~OdPedalProcessor() override;

    const juce::String getName() const override { return "OdPedal"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** Clears the filters and the resampler; the networks keep their settled state (a step
        that is not finite already clears a network). */
    void reset() override;

    /** Run the network at the host's rate instead of behind the resampler. Set before the first
        prepareToPlay(). */
    bool useHostSampleRate = false;

    /** The rate the network runs at, and the training rate of the model that was loaded. */
    double getProcessingRate() const noexcept { return processingRate; }
    double getModelSampleRate() const noexcept { return modelSampleRate; }

    /** A channel's network (0 or 1): loaded, delay, rate. */
    const Model& getChannelModel (int channel) const noexcept { return models[(size_t) juce::jlimit (0, 1, channel)]; }

    const OdPedalConfigBase& getConfig() const noexcept { return *config; }

    /** Whether two equal channels may run through the first network alone and be copied (on by
        default); exact from preparation until the first block whose channels differ, when the
        second network takes over the first one's state and both run from then on. */
    void setChannelSharingAllowed (bool allowed) noexcept { lockstep.setAllowed (allowed); }
    bool areChannelsInStep() const noexcept { return lockstep.isInStep(); }

private:
    static constexpr int maxChannels = 2;

    struct BlockTargets
    {
        float on, inputGain, outputGain;
    };

    static int recurrentDelayFor (double processingRate, double modelRate) noexcept;

    void loadModel (const char* data, int size, const juce::String& what);
    void processAtProcessingRate (juce::dsp::AudioBlock<float> block, const BlockTargets& targets, bool shareChannels) noexcept;
    void prepareChannelPaths (int channel, float* samples, int numSamples) noexcept;
    void runNetworks (juce::dsp::AudioBlock<float>& block, int numChannels, int numSamples, bool shareChannels) noexcept;
    void mixChannel (int channel, float* samples, int numSamples) noexcept;
    void applySilenceDetectorGains (juce::AudioBuffer<float>& buffer) const noexcept;
    void resetChannel (int channel) noexcept;

    SilenceDetectorView skipGate;
    OdPedalState& state;
    std::unique_ptr<OdPedalConfigBase> config;

    std::array<Model, maxChannels> models;
    dsputils::ChannelLockstep lockstep;
    KorvaneDigital::AudioResampler<8, 32, 8, false> resampler;
    std::array<std::vector<float>, maxChannels> dryBuffers;
    std::array<MultibandEQ<OdPedalConfigBase::numVoicingBands>, maxChannels> voicing;
    std::array<juce::dsp::IIR::Filter<float>, maxChannels> subsonicFilters;

    bool subsonicEnabled = false;
    bool voicingAlwaysOn = false;

    double processingRate = 96000.0;
    double modelSampleRate = 0.0;
    int hostBlockSize = 0;        // 0 until prepared
    int processingBlockSize = 0;  // the most samples one host block gives at the processing rate

    dsputils::SmoothedBufferValue<float> onFade, inputGain, outputGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OdPedalProcessor)
};

extern template class OdPedalProcessor<12>;
} // namespace kx
