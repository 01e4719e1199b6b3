/*
 * Sets an impulse response to a fixed loudness in place and trims its silent ends.
 * normaliseImpulseResponse() refuses non-finite input, measures the energy on a filtered copy in
 * workBuffer or on the response itself, then applies one final gain to all channels. A call that
 * uses the side chain needs prepare() first, because that creates the per-channel filters. The
 * helpers and trimSilence() are static and share no state.
 */
#include "KX_core/convolution/ImpulseResponseNormaliser.h"

#include "dsp_utils/FiniteSignal.h"
#include "dsp_utils/UnitPeak.h"

namespace kx
{
ImpulseResponseNormaliser::ImpulseResponseNormaliser()
{
    sideChain.setBypassed<SideChainEQ::highPassStage> (true);
    sideChain.setBypassed<SideChainEQ::lowPassStage> (true);
    sideChain.setBypassed<SideChainEQ::peakStage> (true);
    // 10^-0.15 is about 0.708 for the high shelf, so the low shelf gets 1.413. setTilt() only
    // stores the gains; updateParameters() has to follow.
    sideChain.setTilt (std::pow (10.0f, -0.15f));
    sideChain.updateParameters();
}

void ImpulseResponseNormaliser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sideChain.prepare (spec);

    const auto channels = (int) spec.numChannels, samples = (int) spec.maximumBlockSize;
    if (workBuffer.getNumChannels() != channels || workBuffer.getNumSamples() != samples)
        workBuffer.setSize (channels, samples);
}

float ImpulseResponseNormaliser::rateFactor (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? (float) (1.0 / std::sqrt (sampleRate / referenceSampleRate)) : 1.0f;
}

bool ImpulseResponseNormaliser::isFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        if (! dsputils::allFinite (buffer.getReadPointer (channel), buffer.getNumSamples()))
            return false;

    return true;
}

double ImpulseResponseNormaliser::maximumChannelEnergy (const juce::AudioBuffer<float>& buffer) noexcept
{
    double maximum = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        double sum = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) samples[i] * (double) samples[i];
        maximum = juce::jmax (maximum, sum);
    }

    return maximum;
}

bool ImpulseResponseNormaliser::normaliseImpulseResponse (juce::AudioBuffer<float>& response, double sampleRate,
                                                          bool applySideChain)
{
    if (! isFinite (response))
        return false;

    // The loudness is set below whatever it was: a response of huge finite samples first comes
    // to a unit peak, so that neither the weighting filter nor the energy overflows a float.
    dsputils::scaleToUnitPeak (response);

    const auto* measured = &response;

    if (applySideChain && response.getNumSamples() > 0 && response.getNumChannels() > 0)
    {
        // A non-replacing context needs blocks of equal shape. The response may have no more
        // channels than prepare() was told.
        workBuffer.setSize (response.getNumChannels(), response.getNumSamples(), false, false, true);
        juce::dsp::AudioBlock<const float> input (response);
        juce::dsp::AudioBlock<float> output (workBuffer);
        // Clears what the last response left in the filters, which would otherwise ring into this
        // measurement.
        sideChain.reset();
        sideChain.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        measured = &workBuffer;
    }

    const auto energy = maximumChannelEnergy (*measured);
    // An energy of 4 has the root 2 and gives 0.125 / 2 = 0.0625; at 48 kHz rateFactor() adds
    // 1.414, so the gain is about 0.088. Below silentEnergy the factor stays 1, which avoids a
    // division by zero.
    const auto levelFactor = energy < (double) silentEnergy ? 1.0 : (double) targetRootEnergy / std::sqrt (energy);
    response.applyGain ((float) ((double) rateFactor (sampleRate) * levelFactor));
    return true;
}

void ImpulseResponseNormaliser::trimSilence (juce::AudioBuffer<float>& response, float threshold)
{
    const auto numChannels = response.getNumChannels();
    const auto length = response.getNumSamples();

    // Both cuts shrink to the smallest that any channel allows. If 10 samples have their outermost
    // loud ones at 3 and 6, first is 3 and afterLast 7, so both cuts are 3 and 4 samples stay.
    int leadingCut = length, trailingCut = length;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = response.getReadPointer (channel);

        int first = 0;
        while (first < length && std::abs (samples[first]) < threshold)
            ++first;

        int afterLast = length;
        while (afterLast > 0 && std::abs (samples[afterLast - 1]) < threshold)
            --afterLast;

        leadingCut = juce::jmin (leadingCut, first);
        trailingCut = juce::jmin (trailingCut, first == length ? length : length - afterLast);
    }

    if (leadingCut >= length)
    {
        response.setSize (numChannels, 1);
        response.clear();
        return;
    }

    const auto newLength = juce::jmax (1, length - leadingCut - trailingCut);

    // Shifts before shrinking, since the kept samples may end beyond newLength; memmove because
    // the ranges can overlap.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = response.getWritePointer (channel);
        std::memmove (samples, samples + leadingCut, (size_t) newLength * sizeof (float));
    }

    response.setSize (numChannels, newLength, true, false, true);
}
} // namespace kx
