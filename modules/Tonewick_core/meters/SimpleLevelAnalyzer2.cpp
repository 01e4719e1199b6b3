/*
 * Measures two levels per channel: the block's highest smoothed envelope, replaced by each process
 * call, and the highest raw sample, which process only ever raises. Call prepare first, as it
 * sizes the filter and zeroes both.
 */
#include "SimpleLevelAnalyzer2.h"

namespace kx
{
SimpleLevelAnalyzer2::SimpleLevelAnalyzer2 (int numChannels)
    : peakLevels ((size_t) juce::jmax (0, numChannels)),
      samplePeaks ((size_t) juce::jmax (0, numChannels))
{
    peakEnvelope.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
}

void SimpleLevelAnalyzer2::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedChannels = getNumChannels();
    // The filter gets at least one channel even when there are none to measure; preparedChannels
    // stays 0 then, so process does nothing.
    peakEnvelope.prepare ({ spec.sampleRate, spec.maximumBlockSize, (juce::uint32) juce::jmax (1, preparedChannels) });
    peakEnvelope.setAttackTime (1.0f);
    peakEnvelope.setReleaseTime (10.0f);
    peakEnvelope.reset();

    for (auto& v : peakLevels)
        v = 0.0f;
    for (auto& v : samplePeaks)
        v = 0.0f;
}

void SimpleLevelAnalyzer2::process (const juce::dsp::AudioBlock<const float>& block)
{
    // Channels beyond the prepared count have no filter state and are skipped; those absent from
    // the block keep their old levels.
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), preparedChannels);
    const auto numSamples = block.getNumSamples();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = block.getChannelPointer ((size_t) channel);
        float envelopePeak = 0.0f;
        float samplePeak = 0.0f;

        for (size_t i = 0; i < numSamples; ++i)
        {
            envelopePeak = juce::jmax (envelopePeak, std::abs (peakEnvelope.processSample (channel, samples[i])));
            samplePeak = juce::jmax (samplePeak, std::abs (samples[i]));
        }

        // An empty block sets this to 0 but leaves the held sample peak alone.
        peakLevels[(size_t) channel] = envelopePeak;
        samplePeaks[(size_t) channel] = juce::jmax (samplePeaks[(size_t) channel].load(), samplePeak);
    }
}
} // namespace kx
