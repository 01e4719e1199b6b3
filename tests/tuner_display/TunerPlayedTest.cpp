#include "PluckedString.h"
#include "TonewickProcessor.h"
#include "Tonewick_core/processor/TonewickProcessorBase.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct PlayedFixture : ::testing::Test
{
    PlayedFixture()
    {
        core = dynamic_cast<TonewickProcessorBase*> (processor.get());
    }

    std::unique_ptr<juce::AudioProcessor> processor = std::make_unique<TonewickProcessor>();
    TonewickProcessorBase* core = nullptr;
};

/** Output of a processor with the tuner open and muted, for input of the given peak (0 = silence). */
juce::AudioBuffer<float> mutedOutput (float noisePeak, bool muted)
{
    auto processor = std::make_unique<TonewickProcessor>();
    auto& core = dynamic_cast<KorvaneProcessorBase&> (*processor);
    processor->prepareToPlay (48000.0, 256);
    core.tuner.isActive = true;
    core.tuner.muteOutput = muted;

    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-noisePeak, noisePeak);
    juce::AudioBuffer<float> block (2, 256), collected (2, 256 * 200);
    juce::MidiBuffer midi;

    for (int b = 0; b < 200; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, noisePeak > 0.0f ? noise (random) : 0.0f);
        processor->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            collected.copyFrom (c, b * 256, block, c, 0, 256);
    }
    return collected;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

// Hum and hiss below the tuner's -72 dBFS level gate used to pass the mute and reach the amplifier.
TEST (TunerMute, MutedIsSilentWhateverTheInputLevel)
{
    const auto silence = mutedOutput (0.0f, true);
    const auto unmutedHiss = mutedOutput (0.0002f, false); // about -74 dBFS, below the gate

    for (const auto peak : { 0.0002f, 0.3f })
    {
        const auto muted = mutedOutput (peak, true);
        float largestDifference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < muted.getNumSamples(); ++i)
                largestDifference = juce::jmax (largestDifference, std::abs (muted.getSample (c, i) - silence.getSample (c, i)));
        EXPECT_EQ (largestDifference, 0.0f) << "input peak " << peak;
    }

    // The amplifier does let that hiss through when the tuner is not muting.
    EXPECT_GT (peakOf (unmutedHiss), peakOf (silence) + 1e-6f);
}

TEST_F (PlayedFixture, EachOpenStringShowsItsNoteOnTheRightSideWithinAFewFrames)
{
    ASSERT_NE (core, nullptr);
    TunerPopupWindow popup (core->parameters);
    auto& display = *popup.tunerComponent;
    display.glideTimes = { 0.24f, 0.692f, 0.217f };
    tuner_test::TunerRig rig (*processor, *core, display);

    struct String
    {
        const char* name;
        double frequency;
        double cents;
    };
    const String strings[] = { { "E", 82.407, -12.0 }, { "A", 110.0, 9.0 },  { "D", 146.832, -7.0 },
                               { "G", 195.998, 11.0 }, { "B", 246.942, -9.0 }, { "E", 329.628, 8.0 } };

    for (const auto& s : strings)
    {
        tuner_test::PluckedString string;
        string.frequency = s.frequency * std::pow (2.0, s.cents / 1200.0);

        const auto sign = s.cents > 0.0 ? 1.0f : -1.0f;
        const auto seconds = rig.play (&string, 1.5, [&]
        {
            const auto& state = display.getDisplayState();
            return display.getCurrentNoteName() == s.name && state.targetCents * sign > 2.0f;
        });

        // A frame covers 4096 samples (85 ms at 48 kHz); a new note needs two agreeing frames.
        EXPECT_GT (seconds, 0.0) << s.name << " " << s.cents << " cents never shown";
        EXPECT_LT (seconds, 0.45) << s.name << " " << s.cents << " cents";
        EXPECT_NEAR (display.getDisplayState().targetCents, (float) s.cents, 3.0f) << s.name;
        // The engine's raw pitch is an octave above the string; names and cents are the same there.
        EXPECT_NEAR (std::log2 (core->tuner.shownPitch.load() / string.frequency), 1.0, 0.01) << s.name;
        EXPECT_GT (display.getDisplayState().shownCents * sign, 0.0f) << s.name << ": lamps on the wrong side";
        std::cout << "[ figures  ] " << s.name << " " << s.cents << " cents: shown after " << juce::roundToInt (seconds * 1000.0)
                  << " ms, reading " << display.getDisplayState().targetCents << " cents\n";
    }

    rig.play (nullptr, 1.2, [] { return false; });
    EXPECT_EQ (display.getCurrentNoteName(), "-");
}
