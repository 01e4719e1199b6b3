/*
 * Checks how ImpulseResponseNormaliser scales, trims and refuses impulse responses. The scaling
 * tests prepare a normaliser, let it change a buffer in place and then measure the energy of the
 * loudest channel again, passing the buffer through the side-chain weighting first when the level
 * was set that way. The others cover near silence, the trimming of shared silence, samples that
 * are not finite, and samples so large that their squares no longer fit in a float.
 */
#include "KX_core/convolution/ImpulseResponseNormaliser.h"

#include "CabinetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using kx::ImpulseResponseNormaliser;

namespace
{
// The square root turns energy into an amplitude-like figure that grows in step with gain, so it
// can be compared directly with the 0.125 target.
float rootEnergy (const juce::AudioBuffer<float>& buffer)
{
    return std::sqrt (ImpulseResponseNormaliser::maximumChannelEnergy (buffer));
}

// Runs the response through the side-chain filter of a newly prepared normaliser, so no filter
// state is carried over from the one under test. The result goes to a separate buffer and the
// input is left as it is.
juce::AudioBuffer<float> weighted (const juce::AudioBuffer<float>& response, double sampleRate)
{
    ImpulseResponseNormaliser reference;
    reference.prepare ({ sampleRate, (juce::uint32) response.getNumSamples(), (juce::uint32) response.getNumChannels() });
    juce::AudioBuffer<float> output (response.getNumChannels(), response.getNumSamples());
    juce::dsp::AudioBlock<const float> in (response);
    juce::dsp::AudioBlock<float> out (output);
    reference.sideChain.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
    return output;
}
} // namespace

TEST (ImpulseResponseNormaliser, LoudestChannelReachesTheTargetEnergyTimesTheRateFactor)
{
    struct Case { double rate; float rateFactor; };
    // The factors equal the square root of 96000 / rate: 96000 / 44100 is 2.1769, whose root is
    // 1.4754, and 192 kHz gives the root of 0.5, 0.7071. At 48 kHz the expected level is therefore
    // 0.125 * 1.4142, about 0.1768.
    const Case cases[] = { { 44100.0, 1.4754f }, { 48000.0, 1.4142f }, { 96000.0, 1.0f }, { 192000.0, 0.7071f } };

    for (const auto& c : cases)
    {
        for (const bool sideChain : { false, true })
        {
            // The second channel is louder: it sets the level.
            auto response = cabinet_test::makeResponse (2000, 2);
            response.applyGain (1, 0, response.getNumSamples(), 3.0f);

            ImpulseResponseNormaliser normaliser;
            normaliser.prepare ({ c.rate, (juce::uint32) response.getNumSamples(), 2 });
            normaliser.normaliseImpulseResponse (response, c.rate, sideChain);

            // The level has to be measured on the signal that set it. With the side chain on, it
            // is the weighted response that meets the target, not the response itself.
            const auto measured = rootEnergy (sideChain ? weighted (response, c.rate) : response);
            EXPECT_NEAR (measured, 0.125f * c.rateFactor, 1.0e-4f) << c.rate << " Hz, side chain " << sideChain;
        }
    }
}

TEST (ImpulseResponseNormaliser, TheWeightingTiltsTowardsTheLowEnd)
{
    // A low and a high sine of equal level: the weighted low one measures louder.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> tones (2, 4800);
    for (int n = 0; n < tones.getNumSamples(); ++n)
    {
        tones.setSample (0, n, std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) n / (float) rate));
        tones.setSample (1, n, std::sin (juce::MathConstants<float>::twoPi * 8000.0f * (float) n / (float) rate));
    }

    const auto result = weighted (tones, rate);
    // Measures the second half only, once the filter has settled. Those 2400 samples hold 5 whole
    // cycles at 100 Hz and 400 at 8 kHz, so no partial cycle distorts the RMS.
    const auto gainDb = [&] (int channel)
    {
        return juce::Decibels::gainToDecibels (result.getRMSLevel (channel, 2400, 2400) / tones.getRMSLevel (channel, 2400, 2400));
    };
    EXPECT_NEAR (gainDb (0), 3.0f, 1.0f);
    EXPECT_NEAR (gainDb (1), -3.0f, 1.0f);
}

// Bringing this single sample up to the target would take a gain in the thousands. Below the
// silence limit only the rate factor applies, so 5.0e-5 becomes about 7.07e-5 even with the side
// chain on.
TEST (ImpulseResponseNormaliser, NearlySilentResponseIsOnlyScaledByTheRateFactor)
{
    juce::AudioBuffer<float> response (1, 100);
    response.clear();
    response.setSample (0, 3, 5.0e-5f);

    ImpulseResponseNormaliser normaliser;
    normaliser.prepare ({ 48000.0, 100, 1 });
    normaliser.normaliseImpulseResponse (response, 48000.0, true);

    EXPECT_NEAR (response.getSample (0, 3), 5.0e-5f * 1.41421f, 1.0e-9f);
}

// The cut runs from the earliest loud sample of any channel to the latest one, both included, so
// the channels keep their timing relative to each other.
TEST (ImpulseResponseNormaliser, TrimmingCutsTheSilenceSharedByAllChannels)
{
    struct Case
    {
        const char* name;
        int channels, length;
        std::vector<std::pair<int, int>> firstAndLastLoudSample; // per channel; empty: silent
        int expectedLength, expectedFirstLoudSample;
    };

    // In the first row the earliest loud sample is 10 and the latest 194, which leaves 194 - 10 +
    // 1 = 185. In the third row the silent channel has no say: 79 - 20 + 1 = 60. A silent or empty
    // response still ends up with one zero sample, never with none.
    const Case cases[] = {
        { "channels start at 10 and 30, end 5 and 50 before the end", 2, 200, { { 10, 194 }, { 30, 149 } }, 185, 0 },
        { "nothing to cut", 1, 50, { { 0, 49 } }, 50, 0 },
        { "a silent channel does not hold the cut back", 2, 100, { { 20, 79 }, { -1, -1 } }, 60, 0 },
        { "all silent", 2, 100, {}, 1, -1 },
        { "empty", 1, 0, {}, 1, -1 },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> response (c.channels, c.length);
        response.clear();
        for (size_t channel = 0; channel < c.firstAndLastLoudSample.size(); ++channel)
        {
            const auto [first, last] = c.firstAndLastLoudSample[channel];
            if (first < 0)
                continue;
            response.setSample ((int) channel, first, 0.5f);
            response.setSample ((int) channel, last, -0.5f);
            for (int n = first + 1; n < last; ++n)
                response.setSample ((int) channel, n, 1.0e-5f); // below the threshold inside: kept
        }

        ImpulseResponseNormaliser::trimSilence (response);

        EXPECT_EQ (response.getNumChannels(), c.channels) << c.name;
        EXPECT_EQ (response.getNumSamples(), c.expectedLength) << c.name;
        // The rows that expect a loud sample have the earliest one on channel 0, so after the cut
        // its 0.5 must be at index 0.
        if (c.expectedFirstLoudSample >= 0)
            EXPECT_EQ (response.getSample (0, c.expectedFirstLoudSample), 0.5f) << c.name;
        else
            EXPECT_EQ (response.getMagnitude (0, response.getNumSamples()), 0.0f) << c.name;
    }
}

// One bad sample in the second channel must make the call return false before anything is scaled.
// The comparison looks at a sample of the first channel, because a NaN never compares equal to
// itself.
TEST (ImpulseResponseNormaliser, AResponseHoldingANaNOrAnInfinityIsLeftAloneAndRefused)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto response = cabinet_test::makeResponse (1000, 2);
        response.setSample (1, 500, bad);
        const auto before = response;

        ImpulseResponseNormaliser normaliser;
        normaliser.prepare ({ 48000.0, 1000, 2 });
        EXPECT_FALSE (normaliser.normaliseImpulseResponse (response, 48000.0, true)) << bad;
        EXPECT_EQ (response.getSample (0, 0), before.getSample (0, 0)) << bad;
        EXPECT_FALSE (ImpulseResponseNormaliser::isFinite (response)) << bad;
    }

    // The same kind of response without the bad sample is accepted, which ties the refusals above
    // to that sample.
    auto good = cabinet_test::makeResponse (1000, 2);
    ImpulseResponseNormaliser normaliser;
    normaliser.prepare ({ 48000.0, 1000, 2 });
    EXPECT_TRUE (normaliser.normaliseImpulseResponse (good, 48000.0, true));
}

// The energy of a response with finite but huge samples overflows a float; measured that way it
// made the level factor 0 and the user's cabinet almost silent.
TEST (ImpulseResponseNormaliser, HugeFiniteSamplesAreNormalisedLikeAnyOthers)
{
    for (const bool sideChain : { false, true })
    {
        // At 1.0e30 even the square of one sample, around 1.0e59, is beyond the float maximum of
        // about 3.4e38. At 1.0e19 a single square still fits, but a sum of many can overflow.
        for (const auto scale : { 1.0f, 1.0e19f, 1.0e30f, 3.0e38f })
        {
            auto response = cabinet_test::makeResponse (2000, 2);
            response.applyGain (scale); // the response's peak is 0.51: at most 1.5e38
            ASSERT_TRUE (ImpulseResponseNormaliser::isFinite (response)) << scale;

            ImpulseResponseNormaliser normaliser;
            // At 96 kHz the rate factor is 1, so the expected level is plainly 0.125 at every
            // scale.
            normaliser.prepare ({ 96000.0, (juce::uint32) response.getNumSamples(), 2 });
            ASSERT_TRUE (normaliser.normaliseImpulseResponse (response, 96000.0, sideChain)) << scale;

            const auto measured = rootEnergy (sideChain ? weighted (response, 96000.0) : response);
            EXPECT_NEAR (measured, 0.125f, 1.0e-4f) << "scale " << scale << ", side chain " << sideChain;
        }
    }
}
