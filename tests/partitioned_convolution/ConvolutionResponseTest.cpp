/*
 * Checks how an impulse response is made ready for convolution and then used. prepareResponse
 * picks channels, trims quiet ends, resamples and normalises as its options ask, and
 * MultichannelConvolver applies the result to a block. The tests use short signals whose results
 * can be worked out by hand.
 */
#include "partitioned_convolution/ConvolutionResponse.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace partitioned_convolution;

namespace
{
// Silence, a burst of five values, silence; the second channel louder and one sample later.
juce::AudioBuffer<float> quietEndedResponse()
{
    // Channel 0 is loud at samples 10 to 14 and channel 1 at 11 to 15, so the range to keep
    // depends on which channels are looked at.
    juce::AudioBuffer<float> response (2, 100);
    response.clear();
    for (int n = 0; n < 5; ++n)
    {
        response.setSample (0, 10 + n, 0.5f - 0.1f * (float) n);
        response.setSample (1, 11 + n, 1.0f - 0.1f * (float) n);
    }
    response.setSample (0, 60, 0.5e-4f); // below -80 dB: trimmed away
    return response;
}

// Sum of squares; its square root is the figure that normalisation brings to 0.125 for the loudest
// channel.
float energy (const juce::AudioBuffer<float>& buffer, int channel)
{
    float sum = 0.0f;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        sum += buffer.getSample (channel, n) * buffer.getSample (channel, n);
    return sum;
}
} // namespace

TEST (ConvolutionResponse, TrimsBelowMinus80dBAcrossChannelsAndNormalisesTheLoudestChannel)
{
    const auto source = quietEndedResponse();

    // The options are channel count, trim, normalise. -80 dB is a factor of 1e-4, so the 0.5e-4 at
    // sample 60 does not count, and samples 10 to 15 of both channels remain: six in all.
    const auto trimmed = prepareResponse (source, 48000.0, 48000.0, { 2, true, false });
    ASSERT_EQ (trimmed.getNumChannels(), 2);
    EXPECT_EQ (trimmed.getNumSamples(), 6); // from the first loud sample of either channel to the last
    EXPECT_EQ (trimmed.getSample (0, 0), 0.5f);
    EXPECT_EQ (trimmed.getSample (1, 5), 0.6f);

    // With one channel the range is 10 to 14, so the second channel must not influence the trim.
    const auto firstOnly = prepareResponse (source, 48000.0, 48000.0, { 1, true, false });
    EXPECT_EQ (firstOnly.getNumChannels(), 1);
    EXPECT_EQ (firstOnly.getNumSamples(), 5);

    const auto normalised = prepareResponse (source, 48000.0, 48000.0, { 2, false, true });
    EXPECT_EQ (normalised.getNumSamples(), 100);
    // Channel 1 has energy 1 + 0.81 + 0.64 + 0.49 + 0.36 = 3.3 and a root of about 1.817, so the
    // gain is about 0.069.
    EXPECT_NEAR (std::sqrt (energy (normalised, 1)), 0.125f, 1.0e-6f);
    EXPECT_LT (energy (normalised, 0), energy (normalised, 1));
}

TEST (ConvolutionResponse, ResamplesToTheProcessingRateKeepingLoudnessUnlessNormalised)
{
    juce::AudioBuffer<float> source (1, 960);
    for (int n = 0; n < source.getNumSamples(); ++n)
        source.setSample (0, n, std::sin (0.01f * (float) n) * std::exp (-0.005f * (float) n));

    const auto up = prepareResponse (source, 48000.0, 96000.0, { 1, false, false });
    EXPECT_EQ (up.getNumSamples(), 1920);
    // Twice the taps at half the gain each: the same loudness through the convolution.
    float sourceSum = 0.0f, upSum = 0.0f;
    for (int n = 0; n < 960; ++n)
        sourceSum += source.getSample (0, n);
    for (int n = 0; n < 1920; ++n)
        upSum += up.getSample (0, n);
    // The sum of the taps is the gain for a constant signal, so equal sums mean that resampling
    // left the level alone.
    EXPECT_NEAR (upSum, sourceSum, 0.01f * std::abs (sourceSum));

    const auto normalised = prepareResponse (source, 48000.0, 96000.0, { 1, false, true });
    EXPECT_NEAR (std::sqrt (energy (normalised, 0)), 0.125f, 1.0e-6f);
    // Measured again, a normalised response needs no further gain.
    EXPECT_NEAR (normalisationGain (normalised), 1.0f, 1.0e-5f);

    juce::AudioBuffer<float> silent (1, 10);
    silent.clear();
    // Silence has no energy to divide by, so the gain falls back to 1.
    EXPECT_EQ (normalisationGain (silent), 1.0f);
}

TEST (ConvolutionResponse, AMonoResponseConvolvesEveryChannelWithItsOwnHistory)
{
    juce::AudioBuffer<float> response (1, 3);
    response.setSample (0, 0, 1.0f);
    response.setSample (0, 1, 0.5f);
    response.setSample (0, 2, 0.25f);
    MultichannelConvolver convolver (response, 2, {});

    juce::AudioBuffer<float> block (2, 4);
    block.clear();
    block.setSample (0, 0, 1.0f); // an impulse left, a later one right
    block.setSample (1, 1, 2.0f);
    convolver.process (juce::dsp::AudioBlock<float> (block));

    // Right is 2 × {1, 0.5, 0.25} starting at sample 1. If the channels shared one history, the
    // left impulse would add 0.5 to the right at that sample.
    const float left[] { 1.0f, 0.5f, 0.25f, 0.0f }, right[] { 0.0f, 2.0f, 1.0f, 0.5f };
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_FLOAT_EQ (block.getSample (0, n), left[n]) << n;
        EXPECT_FLOAT_EQ (block.getSample (1, n), right[n]) << n;
    }
}
