#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace kx
{
/** Measures blocks on the audio thread: per channel the peak of a fast peak envelope within the
    last block, and the largest absolute sample since the owner last cleared it. The entries are
    atomic so that a timer on the message thread can read them. */
class SimpleLevelAnalyzer2
{
public:
    explicit SimpleLevelAnalyzer2 (int numChannels);

    /** Allocates; not for the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Audio thread. Channels beyond those the analyzer was built for are ignored. */
    void process (const juce::dsp::AudioBlock<const float>& block);

    int getNumChannels() const noexcept { return (int) peakLevels.size(); }

    std::vector<std::atomic<float>> peakLevels;
    std::vector<std::atomic<float>> samplePeaks;

private:
    juce::dsp::BallisticsFilter<float> peakEnvelope;
    int preparedChannels = 0;
};
} // namespace kx
