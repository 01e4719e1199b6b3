#include <gtest/gtest.h>

#include "KX_dsp_modules/envelope/AmplitudePeakFollower.h"
#include "KX_dsp_modules/envelope/QuadratureMagnitude.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// A steady sine's amplitude on every sample, from the bass to the top of the audio band, at the
// usual host rates: no ripple at the tone's rate for a detector to turn into modulation.
TEST (QuadratureMagnitude, ASteadySineGivesItsAmplitudeOnEverySample)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto frequency : { 30.0, 82.0, 440.0, 2500.0, 7919.0, 15000.0, 19000.0 })
        {
            QuadratureMagnitude detector;
            detector.prepare (rate);
            const auto settle = (int) (0.3 * rate), length = (int) (0.1 * rate);
            float lowest = 1.0e9f, highest = 0.0f;
            for (int i = 0; i < settle + length; ++i)
            {
                const auto m = detector.process (0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
                if (i >= settle)
                {
                    lowest = juce::jmin (lowest, m);
                    highest = juce::jmax (highest, m);
                }
            }
            EXPECT_NEAR (lowest, 0.5f, 0.5f * 0.003f) << frequency << " Hz at " << rate;
            EXPECT_NEAR (highest, 0.5f, 0.5f * 0.003f) << frequency << " Hz at " << rate;
        }
}

TEST (QuadratureMagnitude, AnOverflowingInputDoesNotStayInTheChains)
{
    QuadratureMagnitude detector;
    detector.prepare (48000.0);
    std::vector<float> block (64, std::numeric_limits<float>::infinity());
    detector.processInPlace (block.data(), (int) block.size());

    std::vector<float> after (64, 0.25f);
    detector.processInPlace (after.data(), (int) after.size());
    for (auto v : after)
        EXPECT_TRUE (std::isfinite (v));
}

namespace
{
std::vector<float> follow (AmplitudePeakFollower& follower, std::vector<float> amplitude)
{
    const float* channels[] { amplitude.data() };
    follower.analyzeBlock (channels, 1, (int) amplitude.size());
    return { follower.linkedEnvelope.begin(), follower.linkedEnvelope.begin() + (long) amplitude.size() };
}
} // namespace

TEST (AmplitudePeakFollower, InstantAttackTakesTheAmplitudeAndReleaseDecaysTowardsZero)
{
    AmplitudePeakFollower follower;
    follower.prepare (8, 1);
    follower.setCoefficients (1.0f, 0.5f);

    const auto envelope = follow (follower, { 0.8f, 0.8f, 0.0f, 0.0f, 0.3f });
    EXPECT_FLOAT_EQ (envelope[0], 0.8f);
    EXPECT_FLOAT_EQ (envelope[1], 0.8f);
    EXPECT_FLOAT_EQ (envelope[2], 0.4f);
    EXPECT_FLOAT_EQ (envelope[3], 0.2f);
    EXPECT_FLOAT_EQ (envelope[4], 0.3f);
}

// Where a rectifying follower settles on a sine, as a share of the amplitude: the balance of a
// period's rise and decay. At equal coefficients it is where 2 sqrt(1 - r^2) - r (pi - 2 asin r)
// equals 2 r asin r, r = 0.5370.
TEST (AmplitudePeakFollower, SettlesWhereARectifyingFollowerSettlesOnASine)
{
    AmplitudePeakFollower follower;
    follower.prepare (4096, 2);
    follower.setCoefficients (0.01f, 0.01f);

    std::vector<float> steady (4096, 0.5f), quieter (4096, 0.25f);
    const float* channels[] { steady.data(), quieter.data() };
    follower.analyzeBlock (channels, 2, 4096);
    EXPECT_NEAR (follower.linkedEnvelope.back(), 0.5f * 0.5370f, 0.5f * 0.002f);

    // The louder channel leads.
    const auto louder = follower.linkedEnvelope.back();
    follower.analyzeBlock (channels, 2, 4096);
    EXPECT_FLOAT_EQ (follower.linkedEnvelope.back(), louder);
}

// An amplitude that is not a number, or beyond any level, counts as silence: the table look-up
// takes no index from it (a NaN once indexed far outside the table), the envelope stays finite,
// and the next real amplitude is followed as if nothing had happened.
TEST (AmplitudePeakFollower, AnAmplitudeThatIsNotANumberOrOverflowsCountsAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    for (const auto attack : { 1.0f, 0.01f })
    {
        for (const auto bad : { nan, infinity, -infinity, 1.0e30f, -1.0e30f })
        {
            SCOPED_TRACE ("attack " + std::to_string (attack) + ", amplitude " + std::to_string (bad));
            AmplitudePeakFollower follower, reference;
            for (auto* f : { &follower, &reference })
            {
                f->prepare (64, 1);
                f->setCoefficients (attack, 0.1f);
            }

            std::vector<float> amplitudes (64, 0.5f), silentInstead (64, 0.5f);
            amplitudes[10] = bad;
            silentInstead[10] = 0.0f;

            const auto envelope = follow (follower, amplitudes);
            const auto expected = follow (reference, silentInstead);
            for (size_t i = 0; i < envelope.size(); ++i)
                ASSERT_EQ (envelope[i], expected[i]) << "sample " << i;
        }
    }
}
