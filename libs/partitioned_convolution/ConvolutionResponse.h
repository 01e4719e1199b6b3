#pragma once

#include "partitioned_convolution/PartitionedConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace partitioned_convolution
{
/** How a response is brought to the processing rate before it is convolved. */
struct ResponseOptions
{
    int maximumChannels = 1;  // 1: the first channel only; 2: a stereo response
    bool trim = false;        // cut leading and trailing samples below -80 dB (in every channel)
    bool normalise = false;   // scale to 0.125 / sqrt (the loudest channel's energy); else keep
                              // the loudness the response had at its own rate
};

/** A response at the processing rate, channels limited, optionally trimmed and normalised.
    Resampled with juce::ResamplingAudioSource when the rates differ. Off the audio thread. */
juce::AudioBuffer<float> prepareResponse (const juce::AudioBuffer<float>& source, double sourceRate,
                                          double processRate, ResponseOptions options);

/** The gain that normalises a response: 0.125 / sqrt (its loudest channel's energy), or 1 for
    a response with (almost) no energy. */
float normalisationGain (const juce::AudioBuffer<float>& response);

/**
    A prepared response for numChannels block channels: channel c is convolved with response
    channel min (c, response channels - 1); block channels beyond numChannels copy the first.
    Built off the audio thread; process() allocates nothing.
*/
class MultichannelConvolver
{
public:
    MultichannelConvolver (const juce::AudioBuffer<float>& response, int numChannels, PartitionedConvolver::Layout layout);

    void process (juce::dsp::AudioBlock<float> block) noexcept;
    void reset() noexcept;
    int getResponseLength() const noexcept { return responseLength; }

private:
    std::vector<std::unique_ptr<PartitionedConvolver>> channels;
    int responseLength = 0;
};
} // namespace partitioned_convolution
