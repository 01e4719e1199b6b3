#include "KX_dsp_modules/resampler/HostBandLimit.h"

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
    if (stop >= 0.5 * processingRate)
        return;

    passbandEdge = pass;
    stopbandEdge = stop;
    stages = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderEllipticMethod (
        (float) (0.5 * (pass + stop)), processingRate, (float) ((stop - pass) / processingRate), passbandRippleDb, stopbandDb);

    channelStages.resize ((size_t) numChannels);
    for (auto& chain : channelStages)
        for (auto* coefficients : stages)
            chain.emplace_back (coefficients);
    reset();
}

void HostBandLimit::reset() noexcept
{
    for (auto& chain : channelStages)
        for (auto& stage : chain)
            stage.reset();
}

void HostBandLimit::process (int channel, float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= (int) channelStages.size() || numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (block);
    for (auto& stage : channelStages[(size_t) channel])
    {
        stage.process (context);
        stage.snapToZero();
    }
}
} // namespace KorvaneDigital
