/*
 * Blends a delayed copy of the unprocessed signal into a processed block. Call prepare first, then
 * for each block pushDrySamples before the effect overwrites its input, and mixWetSamples
 * afterwards. The two calls share dryBuffer and the count storedDrySamples, while the setters only
 * move the targets of two gain ramps that advance inside mixWetSamples.
 */
#include "KX_core/dry_wet/DryWetMixer.h"

namespace kx::dsp
{
template <typename SampleType>
DryWetMixer<SampleType>::DryWetMixer (int maximumWetLatencyInSamples)
    : dryDelayLine (juce::jmax (1, maximumWetLatencyInSamples + 1)),
      maximumWetLatency (juce::jmax (0, maximumWetLatencyInSamples))
{
    // The targets must be set before reset, which snaps the gains to them: with the default mix of
    // 1 and the linear rule the mixer starts at wet 1, dry 0.
    dryDelayLine.setDelay (0);
    updateTargets();
    reset();
}

template <typename SampleType>
void DryWetMixer<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Stored before reset runs, because reset derives the ramp length from it: 48000 Hz times 0.05
    // s gives 2400 steps.
    sampleRate = spec.sampleRate;
    dryDelayLine.prepare (spec);
    dryBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, false, true);
    reset();
}

template <typename SampleType>
void DryWetMixer<SampleType>::reset()
{
    dryVolume.reset (sampleRate, rampSeconds);
    wetVolume.reset (sampleRate, rampSeconds);
    dryDelayLine.reset();
    storedDrySamples = 0;
}

template <typename SampleType>
void DryWetMixer<SampleType>::setMixingRule (DryWetMixingRule newRule)
{
    rule = newRule;
    updateTargets();
}

template <typename SampleType>
void DryWetMixer<SampleType>::setWetMixProportion (SampleType newWetMixProportion)
{
    mix = juce::jlimit (SampleType (0), SampleType (1), newWetMixProportion);
    updateTargets();
}

template <typename SampleType>
void DryWetMixer<SampleType>::setWetLatency (SampleType wetLatencyInSamples)
{
    // Fractional latencies are kept. The new delay applies at once, without a ramp like that of
    // the gains.
    dryDelayLine.setDelay (juce::jlimit (SampleType (0), (SampleType) maximumWetLatency, wetLatencyInSamples));
}

template <typename SampleType>
std::pair<SampleType, SampleType> DryWetMixer<SampleType>::gainsFor (SampleType wetProportion, DryWetMixingRule mixingRule) noexcept
{
    // Clamped here as well, since this static function can be called without passing through
    // setWetMixProportion.
    const double m = juce::jlimit (0.0, 1.0, (double) wetProportion);
    const double halfPi = juce::MathConstants<double>::halfPi;
    const auto sinOf = [halfPi] (double x) { return std::sin (halfPi * x); };
    double dry = 1.0 - m, wet = m;

    switch (mixingRule)
    {
        case DryWetMixingRule::linear:          break;
        // One side stays at full level while the other fades: m = 0.25 gives dry 1 and wet 0.5.
        case DryWetMixingRule::balanced:        dry = 2.0 * juce::jmin (0.5, 1.0 - m); wet = 2.0 * juce::jmin (0.5, m); break;
        case DryWetMixingRule::sin3dB:          dry = sinOf (1.0 - m); wet = sinOf (m); break;
        // At m = 0.5 both sines are 0.707, and the power 1.5 lowers them to about 0.595, which is
        // -4.5 dB.
        case DryWetMixingRule::sin4p5dB:        dry = std::pow (sinOf (1.0 - m), 1.5); wet = std::pow (sinOf (m), 1.5); break;
        case DryWetMixingRule::sin6dB:          dry = std::pow (sinOf (1.0 - m), 2.0); wet = std::pow (sinOf (m), 2.0); break;
        case DryWetMixingRule::squareRoot3dB:   dry = std::sqrt (1.0 - m); wet = std::sqrt (m); break;
        case DryWetMixingRule::squareRoot4p5dB: dry = std::pow (1.0 - m, 0.75); wet = std::pow (m, 0.75); break;
    }

    return { (SampleType) dry, (SampleType) wet };
}

template <typename SampleType>
void DryWetMixer<SampleType>::updateTargets()
{
    const auto [dry, wet] = gainsFor (mix, rule);
    dryVolume.setTargetValue (dry);
    wetVolume.setTargetValue (wet);
}

template <typename SampleType>
void DryWetMixer<SampleType>::pushDrySamples (juce::dsp::AudioBlock<const SampleType> drySamples)
{
    const auto channels = juce::jmin ((int) drySamples.getNumChannels(), dryBuffer.getNumChannels());
    const auto samples = juce::jmin ((int) drySamples.getNumSamples(), dryBuffer.getNumSamples());
    // In a release build a longer block is cut to the prepared size.
    jassert (samples == (int) drySamples.getNumSamples()); // more than the prepared block size

    juce::dsp::AudioBlock<SampleType> storage (dryBuffer);
    auto source = drySamples.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) samples);
    auto destination = storage.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) samples);

    if (maximumWetLatency == 0)
        destination.copyFrom (source);
    else
        dryDelayLine.process (juce::dsp::ProcessContextNonReplacing<SampleType> (source, destination));

    storedDrySamples = samples;
}

template <typename SampleType>
void DryWetMixer<SampleType>::mixWetSamples (juce::dsp::AudioBlock<SampleType> wetSamples)
{
    const auto numChannels = wetSamples.getNumChannels();
    const auto numSamples = (int) wetSamples.getNumSamples();
    const auto dryChannels = juce::jmin (numChannels, (size_t) dryBuffer.getNumChannels());
    const auto drySamples = juce::jmin (numSamples, storedDrySamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Both gains advance once per sample frame, outside the channel loop, so all channels get
        // the same gain and the ramp time doesn't depend on the channel count.
        const auto wetGain = wetVolume.getNextValue();
        const auto dryGain = dryVolume.getNextValue();

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& sample = wetSamples.getChannelPointer (ch)[i];
            sample *= wetGain;
            // With 256 stored samples and a 512-sample wet block, samples from 256 on get only the
            // wet gain.
            if (ch < dryChannels && i < drySamples)
                sample += dryBuffer.getSample ((int) ch, i) * dryGain;
        }
    }

    // Marks the dry block as used, so another mix without a new push adds no stale dry signal.
    storedDrySamples = 0;
}

// The member definitions live in this source file, so other files can link only against the sample
// types instantiated here.
template class DryWetMixer<float>;
template class DryWetMixer<double>;
} // namespace kx::dsp
