#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kx::dsp
{
enum class DryWetMixingRule
{
    linear,          // dry 1 - m, wet m
    balanced,        // both at full level at m = 0.5
    sin3dB,          // equal power
    sin4p5dB,
    sin6dB,
    squareRoot3dB,
    squareRoot4p5dB
};

/**
    Mixes a dry signal, pushed before processing, back into the processed (wet) block.

    The wet proportion m (0..1) gives the dry and wet gains through the mixing rule; a change
    ramps both gains linearly over 50 ms. The dry path can be delayed by up to the maximum wet
    latency given at construction (Thiran interpolation), to line it up with a latent wet path.
    Prepare sizes everything; pushing and mixing allocate nothing.
*/
template <typename SampleType>
class DryWetMixer
{
public:
    explicit DryWetMixer (int maximumWetLatencyInSamples = 0);

    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Gains jump to their targets, the delay and the stored dry samples are cleared. */
    void reset();

    void setMixingRule (DryWetMixingRule rule);
    void setWetMixProportion (SampleType newWetMixProportion);
    void setWetLatency (SampleType wetLatencyInSamples);

    /** Stores a block of dry samples (at most the prepared block size). */
    void pushDrySamples (juce::dsp::AudioBlock<const SampleType> drySamples);
    /** Applies the wet gain to wetSamples and adds the stored dry samples with the dry gain. */
    void mixWetSamples (juce::dsp::AudioBlock<SampleType> wetSamples);

    /** True while either gain is still ramping to its target. */
    bool getIsSmoothing() const noexcept { return dryVolume.isSmoothing() || wetVolume.isSmoothing(); }

    static std::pair<SampleType, SampleType> gainsFor (SampleType wetProportion, DryWetMixingRule rule) noexcept;

    static constexpr double rampSeconds = 0.05;

private:
    void updateTargets();

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::dsp::DelayLine<SampleType, juce::dsp::DelayLineInterpolationTypes::Thiran> dryDelayLine;
    juce::AudioBuffer<SampleType> dryBuffer;
    int storedDrySamples = 0;

    SampleType mix = SampleType (1);
    DryWetMixingRule rule = DryWetMixingRule::linear;
    double sampleRate = 44100.0;
    const int maximumWetLatency;
};
} // namespace kx::dsp
