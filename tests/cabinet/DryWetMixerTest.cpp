#include "KX_core/dry_wet/DryWetMixer.h"

#include <gtest/gtest.h>

using kx::dsp::DryWetMixer;
using kx::dsp::DryWetMixingRule;

TEST (DryWetMixer, RulesGiveTheirDryAndWetGains)
{
    struct Case { DryWetMixingRule rule; float dry, wet; };
    // At a wet proportion of 0.25.
    const Case cases[] = {
        { DryWetMixingRule::linear, 0.75f, 0.25f },
        { DryWetMixingRule::balanced, 1.0f, 0.5f },
        { DryWetMixingRule::sin3dB, 0.92388f, 0.38268f },
        { DryWetMixingRule::sin4p5dB, 0.88803f, 0.23673f },
        { DryWetMixingRule::sin6dB, 0.85355f, 0.14645f },
        { DryWetMixingRule::squareRoot3dB, 0.86603f, 0.5f },
        { DryWetMixingRule::squareRoot4p5dB, 0.80593f, 0.35355f },
    };

    for (const auto& c : cases)
    {
        const auto [dry, wet] = DryWetMixer<float>::gainsFor (0.25f, c.rule);
        EXPECT_NEAR (dry, c.dry, 1.0e-4f) << (int) c.rule;
        EXPECT_NEAR (wet, c.wet, 1.0e-4f) << (int) c.rule;
    }
}

TEST (DryWetMixer, RampsOver50msAndDelaysTheDryPath)
{
    constexpr double rate = 1000.0; // a 50-sample ramp
    DryWetMixer<double> mixer (8);
    mixer.prepare ({ rate, 64, 1 });
    EXPECT_FALSE (mixer.getIsSmoothing());

    mixer.setWetMixProportion (2.0); // clamped: already fully wet, nothing to ramp
    EXPECT_FALSE (mixer.getIsSmoothing());

    mixer.setWetMixProportion (0.0);
    mixer.setWetLatency (3.0);
    EXPECT_TRUE (mixer.getIsSmoothing());

    juce::AudioBuffer<double> dry (1, 64), wet (1, 64);
    dry.clear();
    dry.setSample (0, 0, 1.0);
    wet.clear();
    mixer.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
    mixer.mixWetSamples (juce::dsp::AudioBlock<double> (wet));

    // The dry impulse arrives 3 samples late, at the dry gain of that point of the ramp.
    EXPECT_NEAR (wet.getSample (0, 3), 4.0 / 50.0, 1.0e-9);
    EXPECT_NEAR (wet.getMagnitude (0, 0, 3), 0.0, 1.0e-12);
    EXPECT_FALSE (mixer.getIsSmoothing()); // 64 samples: past the 50-sample ramp
}
