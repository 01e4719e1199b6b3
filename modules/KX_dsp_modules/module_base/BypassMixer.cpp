/*
 * Blends a queued dry signal with the processed one under two gain ramps. Setters and the
 * parameter listener store the wet proportion or rule in atomics and raise targetsChanged, which
 * applyPendingChanges() turns into ramp targets. pushDrySamples() then queues the input in a ring,
 * and mixWetSamples() scales the block in place and adds the queued samples back. Pushes and mixes
 * must alternate, since samples left unread fill the ring until further blocks are refused.
 */
#include "KX_dsp_modules/module_base/BypassMixer.h"

namespace kx
{
template <typename SampleType>
BypassMixer<SampleType>::BypassMixer (juce::AudioParameterBool* bypass)
    : BypassMixer (0, bypass)
{
}

template <typename SampleType>
BypassMixer<SampleType>::BypassMixer (int maximumWetLatency, juce::AudioParameterBool* bypass)
    : dryDelayLine (juce::jmax (0, maximumWetLatency)),
      maximumWetLatencyInSamples (juce::jmax (0, maximumWetLatency))
{
    dryDelayLine.setDelay (0);

    if (bypass != nullptr)
        attachBypassParameter (bypass);

    // update() must come first: resetSteps() snaps both gains to their current targets, so with
    // mix at 1 and the linear rule the mixer starts at dry 0, wet 1 without a fade.
    update();
    resetSteps();
}

// The mixer holds bare pointers, so each attached parameter must still be alive here.
template <typename SampleType>
BypassMixer<SampleType>::~BypassMixer()
{
    for (auto* parameter : bypassParameters)
        parameter->removeListener (this);
}

// Null and already attached parameters are ignored. With several attached, the one that changed
// last sets the wet proportion.
template <typename SampleType>
void BypassMixer<SampleType>::attachBypassParameter (juce::AudioParameterBool* parameter)
{
    if (parameter == nullptr || bypassParameters.contains (parameter))
        return;

    bypassParameters.add (parameter);
    parameter->addListener (this);
}

template <typename SampleType>
void BypassMixer<SampleType>::setMixingRule (juce::dsp::DryWetMixingRule rule) noexcept
{
    mixingRule.store (rule);
    targetsChanged.store (true);
}

template <typename SampleType>
void BypassMixer<SampleType>::setWetMixProportion (SampleType newWetMixProportion) noexcept
{
    mix.store (juce::jlimit (SampleType (0), SampleType (1), newWetMixProportion));
    targetsChanged.store (true);
}

// Acts on the delay line directly, unlike the rule and proportion setters, so it must not run
// alongside pushDrySamples(). With a maximum latency of 0 the dry path skips the delay line and
// this changes nothing.
template <typename SampleType>
void BypassMixer<SampleType>::setWetLatency (SampleType wetLatencyInSamples)
{
    dryDelayLine.setDelay (wetLatencyInSamples);
}

template <typename SampleType>
void BypassMixer<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    dryDelayLine.prepare (spec);

    const auto channels = (int) spec.numChannels;
    const auto samples = (int) spec.maximumBlockSize;
    if (channels != bufferDry.getNumChannels() || samples != bufferDry.getNumSamples())
        bufferDry.setSize (channels, samples, false, false, true);

    update();
    resetSteps();
}

// A change still waiting takes effect at once here: the targets move first, then the gains jump to
// them.
template <typename SampleType>
void BypassMixer<SampleType>::reset()
{
    update();
    resetSteps();
}

template <typename SampleType>
void BypassMixer<SampleType>::resetSteps()
{
    // At 48000 Hz and 0.05 s a fade lasts 2400 samples. A length of 0 makes later gain changes
    // immediate.
    const auto rampSamples = (int) std::floor (sampleRate * smoothingTime);
    dryVolume.reset (rampSamples);
    wetVolume.reset (rampSamples);
    dryDelayLine.reset();
    updateBufferChannelCount (bufferDry.getNumChannels());
}

template <typename SampleType>
void BypassMixer<SampleType>::updateBufferChannelCount (int numChannels)
{
    const auto samples = bufferDry.getNumSamples();
    // A power of two lets positions wrap with & (fifoSize - 1): 480 samples give 512, mask 511.
    const auto newFifoSize = samples > 0 ? juce::nextPowerOfTwo (samples) : 0;

    fifoReadPosition = 0;
    fifoReadable = 0;

    if (newFifoSize != fifoSize || numChannels != bufferDry.getNumChannels())
        bufferDry.setSize (juce::jmax (0, numChannels), newFifoSize, false, true, true);

    fifoSize = newFifoSize;
}

// At the midpoint m = 0.5, linear and sin6dB give 0.5 on each side, sin3dB and squareRoot3dB about
// 0.707, the two 4p5dB rules about 0.595, and balanced 1. The proportion must lie in 0..1, since
// the square roots yield NaN outside it.
template <typename SampleType>
std::pair<SampleType, SampleType> BypassMixer<SampleType>::gainsFor (SampleType wetProportion,
                                                                    juce::dsp::DryWetMixingRule rule) noexcept
{
    using Rule = juce::dsp::DryWetMixingRule;
    const double m = (double) wetProportion;
    const double halfPi = juce::MathConstants<double>::halfPi;
    double dry = 0.0, wet = 0.0;

    switch (rule)
    {
        case Rule::linear:          dry = 1.0 - m;                                    wet = m;                                   break;
        case Rule::balanced:        dry = 2.0 * juce::jmin (0.5, 1.0 - m);            wet = 2.0 * juce::jmin (0.5, m);           break;
        case Rule::sin3dB:          dry = std::sin (halfPi * (1.0 - m));              wet = std::sin (halfPi * m);               break;
        case Rule::sin4p5dB:        dry = std::pow (std::sin (halfPi * (1.0 - m)), 1.5); wet = std::pow (std::sin (halfPi * m), 1.5); break;
        case Rule::sin6dB:          dry = std::pow (std::sin (halfPi * (1.0 - m)), 2.0); wet = std::pow (std::sin (halfPi * m), 2.0); break;
        case Rule::squareRoot3dB:   dry = std::sqrt (1.0 - m);                        wet = std::sqrt (m);                       break;
        case Rule::squareRoot4p5dB: dry = std::pow (std::sqrt (1.0 - m), 1.5);        wet = std::pow (std::sqrt (m), 1.5);       break;
        default:                    dry = juce::jmin (0.5, 1.0 - m);                  wet = juce::jmin (0.5, m);                 break;
    }

    return { (SampleType) dry, (SampleType) wet };
}

template <typename SampleType>
void BypassMixer<SampleType>::update() noexcept
{
    // Cleared before the atomics are read: a change stored in between raises the flag again and is
    // picked up at the next call instead of being lost.
    targetsChanged.store (false);
    const auto [dry, wet] = gainsFor (mix.load(), mixingRule.load());

    // A target equal within float tolerance leaves a running ramp alone.
    if (! juce::approximatelyEqual ((float) dry, (float) dryVolume.getTargetValue()))
        dryVolume.setTargetValue (dry);
    if (! juce::approximatelyEqual ((float) wet, (float) wetVolume.getTargetValue()))
        wetVolume.setTargetValue (wet);
}

template <typename SampleType>
void BypassMixer<SampleType>::applyPendingChanges() noexcept
{
    if (targetsChanged.load())
        update();
}

// Bypass on (1) means wet 0 and off means wet 1, which replaces any proportion set earlier. The
// value is stored before the flag, so a reader that sees the flag also finds the value.
template <typename SampleType>
void BypassMixer<SampleType>::parameterValueChanged (int, float newValue)
{
    mix.store (newValue < 0.5f ? SampleType (1) : SampleType (0));
    targetsChanged.store (true);
}

template <typename SampleType>
void BypassMixer<SampleType>::pushDrySamples (const juce::dsp::AudioBlock<const SampleType> drySamples)
{
    // Audio thread: a block that does not fit is only counted.
    const auto n = (int) drySamples.getNumSamples();

    // A block is refused whole, before the ring changes, so what is already queued stays intact.
    if ((int) drySamples.getNumChannels() > bufferDry.getNumChannels() || n > fifoSize - fifoReadable)
    {
        refusedDryBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // With size 8, read position 6, nothing queued and n = 4, the write starts at 6: two samples
    // go to 6 and 7, the other two to 0 and 1.
    const auto writePosition = (fifoReadPosition + fifoReadable) & (fifoSize - 1);
    const auto firstLength = juce::jmin (n, fifoSize - writePosition);
    const int ranges[2][3] = { { writePosition, 0, firstLength }, { 0, firstLength, n - firstLength } };
    fifoReadable += n;

    juce::dsp::AudioBlock<SampleType> dryStorage (bufferDry);

    for (const auto& range : ranges)
    {
        const auto [start, offset, length] = std::tuple (range[0], range[1], range[2]);
        if (length <= 0)
            continue;

        auto source = drySamples.getSubBlock ((size_t) offset, (size_t) length);
        auto destination = dryStorage.getSubsetChannelBlock (0, drySamples.getNumChannels())
                               .getSubBlock ((size_t) start, (size_t) length);

        if (maximumWetLatencyInSamples == 0)
            destination.copyFrom (source);
        else
            dryDelayLine.process (juce::dsp::ProcessContextNonReplacing<SampleType> (source, destination));
    }
}

template <typename SampleType>
void BypassMixer<SampleType>::mixWetSamples (juce::dsp::AudioBlock<SampleType> inOutBlock)
{
    const auto numChannels = inOutBlock.getNumChannels();
    const auto numSamples = (int) inOutBlock.getNumSamples();

    // The wet gain steps once per sample for all channels and over the whole block, even when no
    // dry samples are queued.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = wetVolume.getNextValue();
        for (size_t ch = 0; ch < numChannels; ++ch)
            inOutBlock.getChannelPointer (ch)[i] *= gain;
    }

    const auto n = juce::jmin (numSamples, fifoReadable);
    if (n <= 0)
        return;

    const auto readPosition = fifoReadPosition;
    fifoReadPosition = (fifoReadPosition + n) & (fifoSize - 1);
    fifoReadable -= n;

    const auto firstLength = juce::jmin (n, fifoSize - readPosition);
    const int ranges[2][3] = { { readPosition, 0, firstLength }, { 0, firstLength, n - firstLength } };
    // Channels beyond the stored ones keep only their scaled wet signal.
    const auto dryChannels = juce::jmin (numChannels, (size_t) bufferDry.getNumChannels());

    for (const auto& range : ranges)
    {
        const auto [start, offset, length] = std::tuple (range[0], range[1], range[2]);
        for (int i = 0; i < length; ++i)
        {
            const auto gain = dryVolume.getNextValue();
            for (size_t ch = 0; ch < dryChannels; ++ch)
                inOutBlock.getChannelPointer (ch)[offset + i] += bufferDry.getSample ((int) ch, start + i) * gain;
        }
    }
}

template class BypassMixer<float>;
template class BypassMixer<double>;
} // namespace kx
