/*
 * Checks a clipper that applies an input trim, bounds the signal at 1 and applies an output trim,
 * along with its bypass, silence and channel layout rules. The fixture prepares one clipper for
 * blocks of 64 samples, and tests change its shared state between blocks to see the effect in the
 * next one. Trims are in decibels, and expected peaks follow from 10^(dB / 20).
 */
#include <gtest/gtest.h>

#include "EffectTestHelpers.h"
#include "KX_dsp_modules/clipper/ClipperProcessor.h"

#include <limits>

using namespace effects_test;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct ClipperFixture : ::testing::Test
{
    ClipperFixture() { clipper.prepareToPlay (sampleRate, 64); }

    // Takes the buffer by value, because processBlock works in place and tests compare the result
    // with their untouched input.
    juce::AudioBuffer<float> run (juce::AudioBuffer<float> buffer)
    {
        clipper.processBlock (buffer, midi);
        return buffer;
    }

    // Must stay declared before the clipper, which is constructed from it; members are initialised
    // in declaration order.
    kx::ClipperState state;
    kx::ClipperProcessor clipper { state };
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (ClipperFixture, DisabledPassesTheBlockBitForBitWhateverTheTrims)
{
    state.enabled = false;
    const auto input = sineBuffer (2, 64, 3.0f);

    // The first pair is spelled out so that the list's type can be deduced; the braces after it
    // then convert. The last pair would silence an enabled clipper, so identical output shows that
    // the trims are skipped entirely.
    for (auto [inDb, outDb] : { std::pair { 0.0f, 0.0f }, { -6.0f, 12.0f }, { -200.0f, notANumber } })
    {
        state.inDb = inDb;
        state.outDb = outDb;
        EXPECT_TRUE (bitIdentical (run (input), input)) << inDb << " / " << outDb;
    }
}

TEST_F (ClipperFixture, WithoutTrimsQuietSignalsPassAndLoudOnesAreBoundedAtOne)
{
    const auto quiet = sineBuffer (2, 64, 0.1f);
    const auto quietOut = run (quiet);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (quietOut.getSample (0, i), quiet.getSample (0, i), 1.0e-6f);

    const auto loudOut = run (sineBuffer (2, 64, 10.0f));
    EXPECT_FLOAT_EQ (peak (loudOut, 0), 1.0f);
    EXPECT_FLOAT_EQ (peak (loudOut, 1), 1.0f);
}

TEST_F (ClipperFixture, TrimsScaleBeforeAndAfterTheClipper)
{
    // The order of the stages decides each peak. With 20 dB, 0.5 becomes 5 and is held at 1; with
    // -1 dB, 10 becomes about 8.9 and is still held at 1.
    struct Case { float inDb, outDb, inputAmplitude, expectedPeak; };
    const Case cases[] {
        { -6.0f, 0.0f, 0.1f, 0.1f * 0.501187f },          // quiet: the input trim passes through the clipper
        { 0.0f, -6.0f, 10.0f, 0.501187f },                // loud: the bound of 1, then the output trim
        { 20.0f, 0.0f, 0.5f, 1.0f },                      // driven into the bound by the input trim
        { -1.0f, 0.0f, 10.0f, 1.0f },                     // the edition's default trim still hits the bound
    };

    for (const auto& c : cases)
    {
        state.inDb = c.inDb;
        state.outDb = c.outDb;
        EXPECT_NEAR (peak (run (sineBuffer (2, 64, c.inputAmplitude, 750.0)), 0), c.expectedPeak, 2.0e-4f)
            << c.inDb << " / " << c.outDb;
    }
}

TEST_F (ClipperFixture, SilenceTrimsAndNaNSilenceTheBlock)
{
    // A trim of -100 dB or less means silence, not a tiny gain: computed plainly, it would leave
    // 0.8 * 0.00001 instead of the exact zero expected here. NaN in either trim is treated the
    // same way.
    for (auto [inDb, outDb] : { std::pair { -100.0f, 0.0f }, { -150.0f, 0.0f }, { notANumber, 0.0f }, { 0.0f, -100.0f }, { 0.0f, notANumber } })
    {
        state.inDb = inDb;
        state.outDb = outDb;
        const auto out = run (sineBuffer (2, 64, 0.8f));
        EXPECT_EQ (peak (out, 0), 0.0f) << inDb << " / " << outDb;
        EXPECT_EQ (peak (out, 1), 0.0f) << inDb << " / " << outDb;
    }
}

TEST_F (ClipperFixture, ATrimChangeIsAStepAtTheNextBlock)
{
    const auto input = sineBuffer (1, 64, 0.1f);
    state.inDb = 0.0f;
    const auto first = run (input);
    // -20 dB is a factor of 0.1. Both blocks use the same input, well below the bound, so their
    // ratio is the trim alone.
    state.inDb = -20.0f;
    const auto second = run (input);

    // No ramp: the whole second block carries the new trim, from its first sample.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (second.getSample (0, i), 0.1f * first.getSample (0, i), 1.0e-6f);
}

TEST_F (ClipperFixture, EmptyBlocksAreLeftAlone)
{
    // One buffer has channels but no samples, the other samples but no channels. The test passes
    // if both calls return.
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    clipper.processBlock (noSamples, midi);
    clipper.processBlock (noChannels, midi);
    SUCCEED();
}

TEST (PlainEffectLayouts, OnlyMatchingMonoOrStereoLayoutsAreAccepted)
{
    kx::ClipperState state;
    kx::ClipperProcessor clipper (state);

    using Set = juce::AudioChannelSet;
    // Equal input and output are not enough: 5.1 and disabled match on both sides and are still
    // refused.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (clipper.isBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // With no input bus at all there is nothing to match the stereo output, so this must be
    // refused as well.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (clipper.isBusesLayoutSupported (noInput));
}
