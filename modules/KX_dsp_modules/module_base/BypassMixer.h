#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace kx
{
/**
    Dry/wet cross-fade of a module's bypass switch.

    While the module runs, the owner pushes the dry signal before processing and mixes it back
    afterwards; a change of the bypass parameter starts a cross-fade of smoothingTime seconds
    between the two. The dry path can be delayed to the module's latency.

    The bypass parameter may change on any thread. Its listener only stores the new wet
    proportion in an atomic; the audio thread picks it up in applyPendingChanges() (called by the
    module base at the start of every block), so the smoothers are touched by one thread only.
*/
template <typename SampleType>
class BypassMixer : public juce::AudioProcessorParameter::Listener
{
public:
    explicit BypassMixer (juce::AudioParameterBool* bypass);
    BypassMixer (int maximumWetLatencyInSamples, juce::AudioParameterBool* bypass);
    ~BypassMixer() override;

    /** Listens to a further bypass parameter. */
    void attachBypassParameter (juce::AudioParameterBool* parameter);

    void setMixingRule (juce::dsp::DryWetMixingRule rule) noexcept;
    /** Wet proportion, clamped to 0..1. */
    void setWetMixProportion (SampleType newWetMixProportion) noexcept;
    void setWetLatency (SampleType wetLatencyInSamples);
    /** Cross-fade length in seconds; takes effect at the next prepare() or reset(). */
    void setSmoothingTime (double seconds) noexcept { smoothingTime = seconds; }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void updateBufferChannelCount (int numChannels);

    /** Audio thread: moves the gain targets to the latest wet proportion and mixing rule. */
    void applyPendingChanges() noexcept;

    void pushDrySamples (const juce::dsp::AudioBlock<const SampleType> drySamples);
    void mixWetSamples (juce::dsp::AudioBlock<SampleType> inOutBlock);

    bool isSmoothing() const noexcept { return dryVolume.isSmoothing() || wetVolume.isSmoothing(); }

    SampleType getDryGain() const noexcept { return dryVolume.getCurrentValue(); }
    SampleType getWetGain() const noexcept { return wetVolume.getCurrentValue(); }
    int getFifoSize() const noexcept { return fifoSize; }
    /** Dry blocks refused as too wide or too long for the stored dry path. The audio thread only
        counts them (it never logs); the message thread may read the count. */
    int getRefusedDryBlockCount() const noexcept { return refusedDryBlocks.load (std::memory_order_relaxed); }

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** Dry and wet gains of a wet proportion under a mixing rule. */
    static std::pair<SampleType, SampleType> gainsFor (SampleType wetProportion, juce::dsp::DryWetMixingRule rule) noexcept;

private:
    void update() noexcept;
    void resetSteps();

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::dsp::DelayLine<SampleType, juce::dsp::DelayLineInterpolationTypes::Thiran> dryDelayLine;
    juce::AudioBuffer<SampleType> bufferDry;

    // Single-threaded ring over bufferDry's samples; its size is a power of two.
    int fifoSize = 0, fifoReadPosition = 0, fifoReadable = 0;

    std::atomic<SampleType> mix { SampleType (1) };
    std::atomic<juce::dsp::DryWetMixingRule> mixingRule { juce::dsp::DryWetMixingRule::linear };
    std::atomic<bool> targetsChanged { false };
    std::atomic<int> refusedDryBlocks { 0 };

    double sampleRate = 44100.0;
    int maximumWetLatencyInSamples = 0;
    double smoothingTime = 0.05;
    juce::Array<juce::AudioParameterBool*> bypassParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassMixer)
};
} // namespace kx
