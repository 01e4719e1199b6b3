#pragma once

#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"

#include "KX_dsp_modules/resampler/AudioResampler.h"
#include "KX_dsp_modules/room_reverb/PreDelayLine.h"
#include "KX_dsp_modules/room_reverb/RoomReverbConfigBase.h"
#include "KX_dsp_modules/room_reverb/RoomReverbState.h"
#include "KX_dsp_modules/smoothing/MixRampLength.h"
#include "KX_dsp_modules/smoothing/SmootherResettable.h"
#include "dsp_utils/SmoothedBufferValue.h"
#include "partitioned_convolution/ConvolutionResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace kx
{
/**
    The room reverb module ("RoomReverb"), last in the chain: an input crossfeed, a short
    pre-delay and a convolution with the edition's stereo room response, mixed with the
    untouched signal along two power curves of the "Room" knob.

    The convolution never runs faster than 48 kHz: above that it works at a half or a quarter of
    the host rate behind a resampler. Every preparation builds a new zero-latency partitioned
    convolution with the response already in it; the wet signal stays silent until the
    convolution reports the response installed (a unit impulse stands in until then).

    prepareToPlay() allocates; processBlock(), reset() and resetSmoothers() do not.
*/
class RoomReverbProcessor : public PlainEffectProcessor,
                            public SmootherResettable
{
public:
    /** The parameter and the state block must outlive the module. The room response is read
        from the configuration's bytes once, here. */
    RoomReverbProcessor (juce::AudioParameterFloat& room, RoomReverbState& state,
                         std::unique_ptr<RoomReverbConfigBase> config);
    ~RoomReverbProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "RoomReverb"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void resetSmoothers() override;

    //==============================================================================
    /** Decodes an audio file held in memory (any of the registered formats) without copying the
        bytes. Empty for null data, a size of 0 or less, unreadable bytes, or a header that
        claims more samples than the bytes can hold. */
    juce::AudioBuffer<float> readIr (const char* data, int size);

    const juce::AudioBuffer<float>& getImpulseResponse() const noexcept { return impulseResponse; }

    /** 1 when the convolution runs at the host rate, else 2 or 4. */
    int getRateDivisor() const noexcept { return rateDivisor; }
    double getConvolutionSampleRate() const noexcept { return sampleRate / rateDivisor; }
    int getConvolutionHeadSize() const noexcept { return headSize; }
    int getPreDelayMaximum() const noexcept { return preDelayMaximum; }

    /** True once the current convolution plays the room response (always true when there is
        no response to wait for). Updated on the audio thread. */
    bool isImpulseResponseInstalled() const noexcept { return responseInstalled.load(); }

    /** The gain targets for a knob position (0..1) under the given state. */
    struct GainTargets
    {
        float wet = 0.0f, dry = 1.0f;
    };
    static GainTargets computeGainTargets (float knob, const RoomReverbState& state) noexcept;

private:
    float readKnob() const noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, float crossfeed, bool linearCrossfeed, float preDelaySamples,
                       bool invert, GainTargets targets) noexcept;
    void convolve (juce::dsp::AudioBlock<float> block) noexcept;
    void watchForInstalledResponse (int numSamples) noexcept;

    juce::AudioParameterFloat& room;
    RoomReverbState& state;
    std::unique_ptr<RoomReverbConfigBase> config;

    double sampleRate = 0.0;
    int maximumBlockSize = 1;

    juce::AudioBuffer<float> impulseResponse;

    KorvaneDigital::DefaultAudioResampler resampler;
    std::unique_ptr<partitioned_convolution::MultichannelConvolver> convolution;
    bool runsAtHostRate = true;
    int rateDivisor = 1;
    int headSize = 1024;

    // Waiting for the response: the size the convolution reports once it holds it, and the
    // host samples still to let pass after it arrived while JUCE cross-fades from the
    // placeholder engine.
    int expectedResponseSize = 0;
    int samplesUntilResponseAudible = 0;
    std::atomic<bool> responseInstalled { false };

    juce::AudioBuffer<float> dryCopy;
    std::array<PreDelayLine, 2> preDelays;
    int preDelayMaximum = 1;

    dsputils::SmoothedBufferValue<float> wetGain, dryGain;
    bool previousCabinetOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomReverbProcessor)
};
} // namespace kx
