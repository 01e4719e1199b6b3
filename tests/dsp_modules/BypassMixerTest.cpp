#include <gtest/gtest.h>

#include "KX_dsp_modules/module_base/BypassMixer.h"
#include "common/LogCapture.h"

TEST (BypassMixer, MixingRulesGiveTheirDryAndWetGains)
{
    using Rule = juce::dsp::DryWetMixingRule;
    const double m = 0.25, halfPi = juce::MathConstants<double>::halfPi;

    struct Case
    {
        Rule rule;
        double dry, wet;
    };

    const Case cases[] = {
        { Rule::linear, 0.75, 0.25 },
        { Rule::balanced, 1.0, 0.5 },
        { Rule::sin3dB, std::sin (halfPi * 0.75), std::sin (halfPi * m) },
        { Rule::sin4p5dB, std::pow (std::sin (halfPi * 0.75), 1.5), std::pow (std::sin (halfPi * m), 1.5) },
        { Rule::sin6dB, std::pow (std::sin (halfPi * 0.75), 2.0), std::pow (std::sin (halfPi * m), 2.0) },
        { Rule::squareRoot3dB, std::sqrt (0.75), std::sqrt (m) },
        { Rule::squareRoot4p5dB, std::pow (0.75, 0.75), std::pow (m, 0.75) },
        { (Rule) 42, 0.5, 0.25 },
    };

    for (const auto& c : cases)
    {
        const auto [dry, wet] = kx::BypassMixer<double>::gainsFor (m, c.rule);
        EXPECT_NEAR (dry, c.dry, 1.0e-12) << (int) c.rule;
        EXPECT_NEAR (wet, c.wet, 1.0e-12) << (int) c.rule;
    }
}

TEST (BypassMixer, DelayedDryPathArrivesAfterTheWetLatency)
{
    // A module with latency: the dry signal is delayed to line up with the wet one.
    juce::AudioParameterBool bypass (juce::ParameterID { "bypass", 0 }, "Bypass", false);
    kx::BypassMixer<float> mixer (16, &bypass);
    mixer.setWetLatency (10.0f);
    mixer.prepare ({ 44100.0, 64, 1 });
    mixer.setWetMixProportion (0.0f); // fully dry, as a jump after the next reset
    mixer.reset();

    juce::AudioBuffer<float> dry (1, 64), wet (1, 64);
    dry.clear();
    dry.setSample (0, 0, 1.0f);
    wet.clear();

    mixer.applyPendingChanges();
    mixer.pushDrySamples (juce::dsp::AudioBlock<const float> (dry));
    mixer.mixWetSamples (juce::dsp::AudioBlock<float> (wet));

    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (wet.getSample (0, i), i == 10 ? 1.0f : 0.0f, 1.0e-6f) << i;
}

TEST (BypassMixer, RefusesBlocksThatDoNotFitAndNeverReadsPastTheStoredDry)
{
    juce::AudioParameterBool bypass (juce::ParameterID { "bypass", 0 }, "Bypass", false);
    kx::BypassMixer<float> mixer (&bypass);
    mixer.prepare ({ 48000.0, 100, 1 });
    EXPECT_EQ (mixer.getFifoSize(), 128);

    bypass.setValueNotifyingHost (1.0f);
    mixer.applyPendingChanges();
    ASSERT_TRUE (mixer.isSmoothing());

    juce::AudioBuffer<float> tooWide (2, 100), tooLong (1, 200), block (1, 200);
    tooWide.clear();
    tooLong.clear();
    {
        // Refused on the audio thread: counted, never logged.
        test_support::LogCapture log;
        mixer.pushDrySamples (juce::dsp::AudioBlock<const float> (tooWide));
        mixer.pushDrySamples (juce::dsp::AudioBlock<const float> (tooLong));
        EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString ("\n");
        EXPECT_EQ (mixer.getRefusedDryBlockCount(), 2);
    }

    // Nothing was stored: the block carries only the (fading) wet path.
    for (int i = 0; i < 200; ++i)
        block.setSample (0, i, 1.0f);
    mixer.mixWetSamples (juce::dsp::AudioBlock<float> (block));
    EXPECT_NEAR (block.getSample (0, 199), 1.0f - 200.0f / 2400.0f, 1.0e-5f);
}
