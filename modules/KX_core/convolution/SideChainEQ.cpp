/*
 * Designs and runs the weighting filters: the setter and the fields only hold values, and
 * updateParameters() turns them into coefficients, so a changed value has no effect until that is
 * called.
 */
#include "KX_core/convolution/SideChainEQ.h"

namespace kx
{
SideChainEQ::SideChainEQ()
{
    updateParameters();
}

void SideChainEQ::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    chain.prepare (spec);
    updateParameters();
    chain.reset();
}

void SideChainEQ::setTilt (float highShelfGainFactor)
{
    highShelfGain = highShelfGainFactor;
    lowShelfGain = highShelfGainFactor > 0.0f ? 1.0f / highShelfGainFactor : 1.0f;
}

// Writes through each state pointer instead of replacing it, because the per-channel filters share
// that coefficient object. At 16 kHz the limit is 7840 Hz, so the low-pass corner drops from 10000
// to 7840.
void SideChainEQ::updateParameters()
{
    using C = juce::dsp::IIR::Coefficients<float>;

    // Responses may come at any rate: keep every corner below Nyquist so each design is valid.
    const auto limit = [this] (float frequency) { return juce::jlimit (1.0f, (float) (sampleRate * 0.49), frequency); };

    *chain.get<highPassStage>().state = *C::makeHighPass (sampleRate, limit (highPassFrequency));
    *chain.get<lowPassStage>().state = *C::makeLowPass (sampleRate, limit (lowPassFrequency));
    *chain.get<lowShelfStage>().state = *C::makeLowShelf (sampleRate, limit (shelfFrequency), shelfQ, lowShelfGain);
    *chain.get<highShelfStage>().state = *C::makeHighShelf (sampleRate, limit (shelfFrequency), shelfQ, highShelfGain);
    *chain.get<peakStage>().state = *C::makePeakFilter (sampleRate, limit (peakFrequency), peakQ, peakGain);
}
} // namespace kx
