/*
 * Designs one elliptic low-pass for the pair of rates and gives each channel its own cascade of
 * those sections, so channels share a response but no state. When the design is skipped there are
 * no cascades, and process() returns at its channel check with the samples untouched.
 */
#include "KX_dsp_modules/resampler/HostBandLimit.h"

#include "KX_dsp_modules/resampler/CascadeSections.h"

namespace KorvaneDigital
{
void HostBandLimit::prepare (double hostRate, double processingRate, int numChannels)
{
    stages.clear();
    channelStages.clear();
    passbandEdge = stopbandEdge = 0.0;

    if (! (hostRate > 0.0 && hostRate < processingRate) || numChannels <= 0)
        return;

    const auto pass = juce::jmin (passbandEdgeHz, 0.4535 * hostRate);
    const auto stop = hostRate - pass;
    // From 44.1 kHz the stopband starts near 24.1 kHz: below the Nyquist frequency of a 96 kHz
    // process (48 kHz), but above that of a 48 kHz one (24 kHz).
    if (stop >= 0.5 * processingRate)
        return;

    passbandEdge = pass;
    stopbandEdge = stop;
    stages = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderEllipticMethod (
        (float) (0.5 * (pass + stop)), processingRate, (float) ((stop - pass) / processingRate), passbandRippleDb, stopbandDb);

    channelStages.assign ((size_t) numChannels, {});
    for (auto& cascade : channelStages)
        cascade.setSections (toCascadeSections (stages));
    reset();
}

void HostBandLimit::reset() noexcept
{
    for (auto& cascade : channelStages)
        cascade.reset();
}

void HostBandLimit::process (int channel, float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= (int) channelStages.size() || numSamples <= 0)
        return;

    channelStages[(size_t) channel].process (samples, numSamples);
}
} // namespace KorvaneDigital
