/*
 * Brings a response to the processing rate and convolves audio blocks with it, one convolver per
 * channel. prepareResponse runs its stages in a fixed order: limit the channels, trim if asked,
 * resample, then apply one gain to all channels, so their balance is kept. MultichannelConvolver
 * copies the taps of such a buffer into its convolvers at construction, so the buffer need not
 * outlive it. Its process() filters a block in place, and the convolvers carry their history from
 * one call to the next until reset().
 */
#include "partitioned_convolution/ConvolutionResponse.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace partitioned_convolution
{
namespace
{
    juce::AudioBuffer<float> limitChannels (const juce::AudioBuffer<float>& source, int maximumChannels)
    {
        // At least one channel is asked for even when the option is 0 or negative, so only a
        // source without channels gives none here.
        const auto numChannels = juce::jmin (source.getNumChannels(), juce::jmax (1, maximumChannels));
        juce::AudioBuffer<float> result (numChannels, source.getNumSamples());
        for (int ch = 0; ch < numChannels; ++ch)
            result.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());

        // Nothing to convolve with: a unit impulse passes the signal through.
        if (result.getNumSamples() == 0 || result.getNumChannels() == 0)
        {
            result.setSize (1, 1);
            result.setSample (0, 0, 1.0f);
        }
        return result;
    }

    // Takes the smallest silent run over the channels at each end, so every channel is cut at the
    // same place and their relative timing survives. With 100 and 40 silent samples in front, 40
    // are removed from both.
    juce::AudioBuffer<float> trimSilence (const juce::AudioBuffer<float>& buffer)
    {
        const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
        const auto numSamples = buffer.getNumSamples();
        int leading = numSamples, trailing = numSamples;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* samples = buffer.getReadPointer (ch);
            const auto loud = [threshold] (float s) { return std::abs (s) >= threshold; };
            leading = juce::jmin (leading, (int) std::distance (samples, std::find_if (samples, samples + numSamples, loud)));
            // Walking backwards from the end, the distance to the first loud sample is the number
            // of silent samples behind it.
            const auto lastLoud = std::find_if (std::make_reverse_iterator (samples + numSamples), std::make_reverse_iterator (samples), loud);
            trailing = juce::jmin (trailing, (int) std::distance (std::make_reverse_iterator (samples + numSamples), lastLoud));
        }

        // No channel has a loud sample, so a single zero stands for the whole response and later
        // stages still get a non-empty buffer.
        if (leading == numSamples)
        {
            juce::AudioBuffer<float> silent (buffer.getNumChannels(), 1);
            silent.clear();
            return silent;
        }

        juce::AudioBuffer<float> result (buffer.getNumChannels(), juce::jmax (1, numSamples - (leading + trailing)));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            result.copyFrom (ch, 0, buffer.getReadPointer (ch, leading), result.getNumSamples());
        return result;
    }

    juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& buffer, double sourceRate, double processRate)
    {
        if (sourceRate == processRate)
            return buffer;

        // Source samples consumed per output sample: from 96000 to 48000 the ratio is 2, and 1000
        // samples become 500.
        const auto ratio = sourceRate / processRate;
        // The memory source takes a non-const buffer and, with copying off, refers to it, so this
        // copy must live until the resampler has run.
        juce::AudioBuffer<float> original (buffer);
        juce::MemoryAudioSource memorySource (original, false);
        juce::ResamplingAudioSource resampler (&memorySource, false, buffer.getNumChannels());

        const auto length = juce::roundToInt (juce::jmax (1.0, buffer.getNumSamples() / ratio));
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (length, sourceRate);

        juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
        resampler.getNextAudioBlock ({ &result, 0, result.getNumSamples() });
        return result;
    }

} // namespace

float normalisationGain (const juce::AudioBuffer<float>& response)
{
    // In double: the energy of samples far above full scale overflows a float, and the gain
    // then came out as 0.
    double loudest = 0.0;
    for (int ch = 0; ch < response.getNumChannels(); ++ch)
    {
        const auto* samples = response.getReadPointer (ch);
        double energy = 0.0;
        for (int n = 0; n < response.getNumSamples(); ++n)
            energy += (double) samples[n] * (double) samples[n];
        loudest = juce::jmax (loudest, energy);
    }

    // An energy of 0.25 gives 0.125 / 0.5 = 0.25. The lower limit avoids dividing by zero and huge
    // gains for near silence.
    return loudest < 1.0e-8 ? 1.0f : (float) (0.125 / std::sqrt (loudest));
}

juce::AudioBuffer<float> prepareResponse (const juce::AudioBuffer<float>& source, double sourceRate,
                                          double processRate, ResponseOptions options)
{
    auto limited = limitChannels (source, options.maximumChannels);
    auto response = resample (options.trim ? trimSilence (limited) : limited, sourceRate, processRate);

    // Measured after resampling, since the sample count changes the energy. Without normalising,
    // the rate ratio makes up for the changed number of taps: going from 48000 to 96000 doubles
    // them, so each is halved.
    if (options.normalise)
        response.applyGain (normalisationGain (response));
    else
        response.applyGain ((float) (sourceRate / processRate));

    return response;
}

MultichannelConvolver::MultichannelConvolver (const juce::AudioBuffer<float>& response, int numChannels,
                                              PartitionedConvolver::Layout layout)
    : responseLength (response.getNumSamples())
{
    for (int ch = 0; ch < juce::jmax (1, numChannels); ++ch)
    {
        channels.push_back (std::make_unique<PartitionedConvolver>());
        // A response without channels gives -1 here and a null pointer below, which the convolver
        // treats as a response of length 0.
        const auto source = juce::jmin (ch, response.getNumChannels() - 1);
        channels.back()->prepare (source >= 0 ? response.getReadPointer (source) : nullptr, response.getNumSamples(), layout);
    }
}

void MultichannelConvolver::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    for (size_t ch = 0; ch < juce::jmin (numChannels, channels.size()); ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        channels[ch]->process (samples, samples, numSamples);
    }

    // Runs after the loop above, so the extra channels receive the first channel's convolved
    // output rather than its input.
    for (size_t ch = channels.size(); ch < numChannels; ++ch)
        block.getSingleChannelBlock (ch).copyFrom (block.getSingleChannelBlock (0));
}

void MultichannelConvolver::reset() noexcept
{
    for (auto& channel : channels)
        channel->reset();
}
} // namespace partitioned_convolution
