/*
 * Checks a five-band equaliser in two ways: by its coefficients, against JUCE's own designs, and
 * by the sound it gives. Bands are set by index at compile time after the equaliser has been
 * prepared, and a band that was not set passes the signal. Processing is in place on stereo
 * blocks, with filter state carried from block to block.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/equaliser/MultibandEQ.h"

namespace
{
constexpr double rate = 48000.0;

bool sameCoefficients (const juce::dsp::IIR::Coefficients<float>& a, const juce::dsp::IIR::Coefficients<float>& b)
{
    // A first-order design holds three coefficients and a second-order one five, so a wrong order
    // is caught here before values are compared.
    if (a.coefficients.size() != b.coefficients.size())
        return false;
    for (int i = 0; i < a.coefficients.size(); ++i)
        if (std::abs (a.coefficients[i] - b.coefficients[i]) > 1.0e-7f)
            return false;
    return true;
}

// Prepares in the constructor because a band design depends on the sample rate, so it must be
// known before the first setFilterState.
struct PreparedEq : kx::MultibandEQ<5>
{
    PreparedEq() { prepare ({ rate, 256, 2 }); }
};
} // namespace

TEST (MultibandEQ, BandsAreDesignedFromTypeFrequencyQAndLimitedGain)
{
    using C = juce::dsp::IIR::Coefficients<float>;
    PreparedEq eq;

    eq.template setFilterState<0> (kx::FilterType::highPass, 80.0f, 0.7f, 0.0f);
    eq.template setFilterState<1> (kx::FilterType::firstOrderHighPass, 20.0f, 0.7f, 0.0f);
    // Gains are limited to 24 dB either way: -30 dB here is designed as -24 dB, a factor of about
    // 0.063, and the +30 dB peak below as +24 dB, about 15.8. The 3 dB shelf is inside the range
    // and stays as it is.
    eq.template setFilterState<2> (kx::FilterType::lowShelf, 200.0f, 0.5f, -30.0f);
    eq.template setFilterState<3> (kx::FilterType::highShelf, 6000.0f, 0.9f, 3.0f);
    eq.template setFilterState<4> (kx::FilterType::peak, 1000.0f, 2.0f, 30.0f);

    const auto gain = [] (float db) { return juce::Decibels::decibelsToGain (db); };
    EXPECT_TRUE (sameCoefficients (eq.template getBandCoefficients<0>(), *C::makeHighPass (rate, 80.0f, 0.7f)));
    // The Q of 0.7 given above has no effect, as a first-order high-pass has none.
    EXPECT_TRUE (sameCoefficients (eq.template getBandCoefficients<1>(), *C::makeFirstOrderHighPass (rate, 20.0f)));
    EXPECT_TRUE (sameCoefficients (eq.template getBandCoefficients<2>(), *C::makeLowShelf (rate, 200.0f, 0.5f, gain (-24.0f))));
    EXPECT_TRUE (sameCoefficients (eq.template getBandCoefficients<3>(), *C::makeHighShelf (rate, 6000.0f, 0.9f, gain (3.0f))));
    EXPECT_TRUE (sameCoefficients (eq.template getBandCoefficients<4>(), *C::makePeakFilter (rate, 1000.0f, 2.0f, gain (24.0f))));
}

TEST (MultibandEQ, BypassBandPassesTheSignalAndAnUnknownTypeKeepsTheDesign)
{
    PreparedEq eq;
    eq.template setFilterState<4> (kx::FilterType::peak, 1000.0f, 2.0f, 6.0f);
    // A copy of the values, not a reference, so that a later change to the band cannot alter what
    // it is compared with.
    const auto peakDesign = eq.template getBandCoefficients<4>().coefficients;

    // A value outside the known types must leave the band as it was, frequency and gain included,
    // so the comparison is exact.
    eq.template setFilterState<4> ((kx::FilterType) 6, 50.0f, 1.0f, -12.0f);
    EXPECT_EQ (eq.template getBandCoefficients<4>().coefficients, peakDesign);

    eq.template setFilterState<4> (kx::FilterType::bypass, 50.0f, 1.0f, -12.0f);

    // All five bands are now identities: the chain passes a signal unchanged, on every channel.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    // The source owns its samples, so this is a deep copy that in-place processing leaves alone.
    juce::AudioBuffer<float> original (buffer);

    juce::dsp::AudioBlock<float> block (buffer);
    eq.process (juce::dsp::ProcessContextReplacing<float> (block));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST (MultibandEQ, PeakBandBoostsItsCentreFrequencyOnEveryChannel)
{
    PreparedEq eq;
    eq.template setFilterState<2> (kx::FilterType::peak, 1000.0f, 1.0f, 12.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    float peak[2] = { 0.0f, 0.0f };
    for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (blockIndex * 256 + i) / rate));

        juce::dsp::AudioBlock<float> block (buffer);
        eq.process (juce::dsp::ProcessContextReplacing<float> (block));
        // The first 20 blocks, about 107 ms, let the filter settle, so its start-up does not count
        // towards the peak.
        if (blockIndex >= 20)
            for (int ch = 0; ch < 2; ++ch)
                peak[ch] = std::max (peak[ch], buffer.getMagnitude (ch, 0, 256));
    }

    // A 12 dB boost is a factor of 3.98, so 0.1 should come out near 0.398. The 48-sample period
    // puts samples on the crests, and the peak reading needs no interpolation.
    for (auto p : peak)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (p / 0.1f), 12.0f, 0.1f);
}
