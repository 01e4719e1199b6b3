#include <gtest/gtest.h>

#include "EffectTestHelpers.h"
#include "common/SpectralLines.h"
#include "KX_dsp_modules/envelope/EnvelopeFollower.h"
#include "effects/CompressorPreProcessor.h"

#include <limits>

using namespace effects_test;
using TonewickGemel::CompressorPreProcessor;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr int blockSize = 128;

/** A compressor whose detector sees the signal's own peak: instant attack, slow release,
    side-chain filters flat at 1 kHz, no make-up. */
struct CompressorFixture : ::testing::Test
{
    CompressorFixture()
    {
        state.attackMs = 0.0f;
        state.releaseMs = 2000.0f;
        state.scHpFreqHz = 10.0f;
        state.scBellGainDB = 0.0f;
        state.makeUpDB = 0.0f;
        state.thresholdDB = -30.0f;
        state.kneeDB = 0.0f;
        state.ratio = 4.0f;
        state.minKnobMix = 1.0f;
        state.maxKnobMix = 1.0f;
        state.ampGain = &ampGain;
        state.pedalOn = &pedalOn;
    }

    /** Runs seconds of a 1 kHz sine in prepared-size blocks; returns the last block. The sine
        swells in over its first 10 ms like a played note: a sine switched on at full level
        makes the detector's amplitude overshoot for a few cycles, and the instant attack and
        slow release here would hold that for the whole run. */
    juce::AudioBuffer<float> runSine (float amplitude, double seconds, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        const auto blocks = (int) (seconds * sampleRate / blockSize);
        const auto onset = (int) (0.01 * sampleRate);
        for (int b = 0; b < blocks; ++b)
        {
            fillSine (buffer, amplitude, 1000.0, b * blockSize);
            for (int i = 0; i < blockSize && b * blockSize + i < onset; ++i)
            {
                const auto swell = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) (b * blockSize + i) / (float) onset);
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample (ch, i, buffer.getSample (ch, i) * swell);
            }
            compressor.processBlock (buffer, midi);
        }
        return buffer;
    }

    void prepare() { compressor.prepareToPlay (sampleRate, blockSize); }

    TonewickGemel::CompressorState state;
    std::atomic<float> ampGain { 1.0f };
    std::atomic<bool> pedalOn { false };
    CompressorPreProcessor compressor { state };
    juce::MidiBuffer midi;
};

float gainOf (float reductionDB) { return std::pow (10.0f, -reductionDB / 20.0f); }
} // namespace

TEST (CompressorCurve, StaticCurveKneeAndRatioLimits)
{
    struct Case { float level, threshold, knee, ratio, expected; };
    const Case cases[] {
        { -60.0f, -27.0f, 47.6f, 4.44f, 0.0f },                     // more than half the knee below: no reduction
        { 0.0f, -27.0f, 47.6f, 4.44f, (1.0f - 1.0f / 4.44f) * 27.0f }, // above the knee: the ratio's slope
        { -27.0f, -27.0f, 20.0f, 4.0f, 0.75f * 100.0f / 40.0f },     // at the threshold: a quarter of the knee's slope
        { -20.0f, -20.0f, 0.0f, 4.0f, 0.0f },                        // hard knee, at the threshold
        { -10.0f, -20.0f, 0.0f, 4.0f, 7.5f },                        // hard knee, above
        { -10.0f, -20.0f, -5.0f, 4.0f, 7.5f },                       // a negative knee is a hard knee
        { 0.0f, -40.0f, 10.0f, 0.5f, 0.0f },                         // a ratio below 1 acts as 1
        { 0.0f, -40.0f, 10.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (CompressorPreProcessor::gainReductionDB (c.level, c.threshold, c.knee, c.ratio), c.expected, 1.0e-4f)
            << c.level << " dB over " << c.threshold << " dB, knee " << c.knee << ", ratio " << c.ratio;
}

TEST (CompressorCurve, WetShareFollowsTheGainKnobAndThePedal)
{
    struct Case { float ampGain; bool pedal; float lo, hi, expected; };
    const Case cases[] {
        { 1.0f, false, 1.0f, 0.7f, 1.0f },
        { 10.0f, false, 1.0f, 0.7f, 0.7f },
        { 5.5f, false, 1.0f, 0.7f, 0.85f },
        { 1.0f, true, 1.0f, 0.7f, 0.5f },
        { 10.0f, true, 1.0f, 0.7f, 0.35f },
        { -3.0f, false, 1.0f, 0.7f, 1.0f },   // the knob is clamped to its range
        { 40.0f, false, 1.0f, 0.7f, 0.7f },
        { 1.0f, false, 1.5f, 0.7f, 1.0f },    // the share is clamped to 0..1
        { 10.0f, false, 1.0f, -0.2f, 0.0f },
        { 1.0f, false, notANumber, 0.7f, 0.0f },     // a corrupt setting leaves the dry signal
    };

    for (const auto& c : cases)
        EXPECT_NEAR (CompressorPreProcessor::wetShare (c.ampGain, c.lo, c.hi, c.pedal), c.expected, 1.0e-6f)
            << c.ampGain << (c.pedal ? " pedal" : "");
}

TEST_F (CompressorFixture, QuietSignalPassesUntouched)
{
    state.thresholdDB = -27.0f;
    state.kneeDB = 47.6f;
    prepare();

    // -60 dB peak is 9.2 dB below the knee's start.
    const auto out = runSine (0.001f, 0.2);
    auto expected = juce::AudioBuffer<float> (2, blockSize);
    fillSine (expected, 0.001f, 1000.0, (int) (0.2 * sampleRate / blockSize - 1) * blockSize);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_NEAR (out.getSample (0, i), expected.getSample (0, i), 1.0e-7f);
    EXPECT_EQ (state.gainReductionDB.load(), 0.0f);
}

TEST_F (CompressorFixture, LoudSignalSettlesOnTheStaticCurve)
{
    prepare();
    const auto out = runSine (0.5f, 0.5);

    // -6 dB peak, 24 dB over the threshold at 4:1: 18 dB of reduction.
    EXPECT_NEAR (peak (out, 0), 0.5f * gainOf (18.0f), 0.5f * gainOf (18.0f) * 0.03f);
    EXPECT_NEAR (state.gainReductionDB.load(), 18.0f, 0.3f);
    EXPECT_NEAR (state.levelDB.load(), -6.02f, 0.2f);
}

TEST_F (CompressorFixture, MixBlendsDryAndCompressedByGainKnobAndPedal)
{
    state.minKnobMix = 1.0f;
    state.maxKnobMix = 0.7f;

    struct Case { float ampGain; bool pedal; float wet; };
    for (const auto& c : { Case { 1.0f, false, 1.0f }, Case { 10.0f, false, 0.7f }, Case { 10.0f, true, 0.35f }, Case { 1.0f, true, 0.5f } })
    {
        ampGain = c.ampGain;
        pedalOn = c.pedal;
        prepare();
        const auto out = runSine (0.5f, 0.5);
        const auto expected = 0.5f * (1.0f - c.wet + c.wet * gainOf (18.0f));
        EXPECT_NEAR (peak (out, 0), expected, expected * 0.03f) << c.ampGain << (c.pedal ? " pedal" : "");
    }
}

TEST_F (CompressorFixture, MissingPointersMeanKnobAtOneAndPedalOff)
{
    state.minKnobMix = 0.6f;
    state.maxKnobMix = 0.2f;
    state.ampGain = nullptr;
    state.pedalOn = nullptr;
    prepare();

    const auto out = runSine (0.5f, 0.5);
    const auto expected = 0.5f * (0.4f + 0.6f * gainOf (18.0f));
    EXPECT_NEAR (peak (out, 0), expected, expected * 0.03f);
}

TEST_F (CompressorFixture, ReductionOfHundredDecibelsOrMoreGivesExactSilence)
{
    state.thresholdDB = -120.0f;
    state.ratio = 1000.0f;
    prepare();

    const auto out = runSine (0.9f, 0.05);
    EXPECT_EQ (peak (out, 0), 0.0f);
    EXPECT_EQ (peak (out, 1), 0.0f);
    for (auto g : state.gain)
        EXPECT_EQ (g, 0.0f);
}

TEST_F (CompressorFixture, SideChainSettingsOutsideTheirRangeAreHeldAtTheLimits)
{
    // Each pair must sound the same: the first is used as the second.
    struct Case { const char* what; float hpFreq, hpQ, bellFreq, bellQ; };
    const std::pair<Case, Case> pairs[] {
        { { "high-pass 5 Hz", 5.0f, 0.29f, 2642.0f, 0.29f }, { "", 10.0f, 0.29f, 2642.0f, 0.29f } },
        { { "bell 30 kHz", 43.0f, 0.29f, 30000.0f, 0.29f }, { "", 43.0f, 0.29f, 21600.0f, 0.29f } },
        { { "high-pass Q 0", 43.0f, 0.0f, 2642.0f, 0.29f }, { "", 43.0f, 0.1f, 2642.0f, 0.29f } },
        { { "bell Q -1", 43.0f, 0.29f, 2642.0f, -1.0f }, { "", 43.0f, 0.29f, 2642.0f, 0.1f } },
    };

    const auto render = [] (const Case& c)
    {
        TonewickGemel::CompressorState s;
        s.scHpFreqHz = c.hpFreq;
        s.scHpQ = c.hpQ;
        s.scBellFreqHz = c.bellFreq;
        s.scBellQ = c.bellQ;
        s.scBellGainDB = 12.0f;
        s.attackMs = 1.0f;
        CompressorPreProcessor compressor (s);
        compressor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> out (1, 0);
        juce::MidiBuffer midi;
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < 40; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            compressor.processBlock (buffer, midi);
        }
        return buffer;
    };

    for (const auto& [given, used] : pairs)
    {
        const auto a = render (given);
        EXPECT_TRUE (allFinite (a)) << given.what;
        EXPECT_TRUE (bitIdentical (a, render (used))) << given.what;
    }
}

TEST_F (CompressorFixture, CorruptSettingsNeverProduceNaN)
{
    std::atomic<float> TonewickGemel::CompressorState::* fields[] {
        &TonewickGemel::CompressorState::attackMs, &TonewickGemel::CompressorState::releaseMs,
        &TonewickGemel::CompressorState::thresholdDB, &TonewickGemel::CompressorState::kneeDB,
        &TonewickGemel::CompressorState::ratio, &TonewickGemel::CompressorState::scHpFreqHz,
        &TonewickGemel::CompressorState::scHpQ, &TonewickGemel::CompressorState::scBellFreqHz,
        &TonewickGemel::CompressorState::scBellQ, &TonewickGemel::CompressorState::scBellGainDB,
        &TonewickGemel::CompressorState::minKnobMix, &TonewickGemel::CompressorState::maxKnobMix,
        &TonewickGemel::CompressorState::makeUpDB,
    };

    for (size_t f = 0; f < std::size (fields); ++f)
    {
        const auto field = fields[f];
        for (auto bad : { notANumber, std::numeric_limits<float>::infinity(), -1.0e30f, 1.0e30f })
        {
            TonewickGemel::CompressorState s;
            CompressorPreProcessor compressor (s);
            compressor.prepareToPlay (sampleRate, blockSize);
            (s.*field).store (bad);

            juce::MidiBuffer m;
            auto buffer = sineBuffer (2, blockSize, 0.8f);
            for (int b = 0; b < 20; ++b)
                compressor.processBlock (buffer, m);
            EXPECT_TRUE (allFinite (buffer)) << "field " << f << " = " << bad;
        }
    }
}

TEST_F (CompressorFixture, SilentBellGainKeepsTheDetectorAlive)
{
    // A bell gain of 0 (-100 dB or below) divides by zero in the peak filter's design; the
    // detector must still hear the signal once the setting is sane again.
    state.scBellGainDB = -200.0f;
    prepare();
    runSine (0.5f, 0.1);
    EXPECT_GT (state.levelDB.load(), -120.0f);

    state.scBellGainDB = 0.0f;
    const auto out = runSine (0.5f, 0.5);
    EXPECT_NEAR (state.gainReductionDB.load(), 18.0f, 0.3f);
    EXPECT_TRUE (allFinite (out));
}

TEST_F (CompressorFixture, StereoDetectorFollowsTheLouderChannel)
{
    prepare();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < 200; ++b)
    {
        fillSine (buffer, 0.5f, 1000.0, b * blockSize);
        buffer.applyGain (1, 0, blockSize, 0.01f);  // right quiet, far below the threshold
        compressor.processBlock (buffer, midi);
    }

    // Both channels carry the same gain: the quiet right is ducked with the loud left.
    EXPECT_NEAR (peak (buffer, 1) / peak (buffer, 0), 0.01f, 1.0e-4f);
    EXPECT_LT (peak (buffer, 1), 0.01f * 0.5f * 0.2f);
}

TEST_F (CompressorFixture, MonoBlockUsesOneDetector)
{
    prepare();
    const auto out = runSine (0.5f, 0.5, 1);
    EXPECT_NEAR (peak (out, 0), 0.5f * gainOf (18.0f), 0.5f * gainOf (18.0f) * 0.03f);
}

TEST_F (CompressorFixture, BlocksLongerThanPreparedSoundLikePreparedOnes)
{
    state.attackMs = 5.0f;
    state.releaseMs = 50.0f;

    juce::AudioBuffer<float> signal (2, blockSize * 5);
    fillSine (signal, 0.7f, 220.0);

    prepare();
    auto inPieces = signal;
    for (int b = 0; b < 5; ++b)
    {
        juce::AudioBuffer<float> piece (inPieces.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        compressor.processBlock (piece, midi);
    }

    prepare();
    auto atOnce = signal;
    compressor.processBlock (atOnce, midi);

    EXPECT_TRUE (bitIdentical (atOnce, inPieces));
}

TEST_F (CompressorFixture, UnpreparedOrEmptyBlocksAreLeftAlone)
{
    const auto input = sineBuffer (2, blockSize, 0.9f);
    auto buffer = input;
    compressor.processBlock (buffer, midi);
    EXPECT_TRUE (bitIdentical (buffer, input));

    prepare();
    juce::AudioBuffer<float> empty (2, 0);
    compressor.processBlock (empty, midi);
    SUCCEED();
}

namespace
{
/** The product's compressor at its own settings, the gain knob at its default, fed one tone. */
juce::AudioBuffer<float> compressTone (double rate, double frequency, float amplitude, int numSamples)
{
    TonewickGemel::CompressorState s;
    std::atomic<float> knob { 4.5f };
    s.ampGain = &knob;
    CompressorPreProcessor compressor (s);
    compressor.prepareToPlay (rate, 512);

    juce::AudioBuffer<float> signal (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        signal.setSample (0, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    juce::MidiBuffer m;
    for (int start = 0; start < numSamples; start += 512)
    {
        juce::AudioBuffer<float> piece (signal.getArrayOfWritePointers(), 1, start, juce::jmin (512, numSamples - start));
        compressor.processBlock (piece, m);
    }
    return signal;
}
} // namespace

// A gain that followed the waveform (a rectifying detector) put the tone's own harmonics on the
// signal at the host's rate, where they folded: 7919 Hz at 44.1 kHz came out with a line at
// 4505 Hz 25 dB under the tone, and tones whose period nearly divides the rate (3999 Hz at 48
// kHz) with sidebands a few hertz away at -41 dBc.
TEST (CompressorLines, HighTonesComeOutWithoutFoldedLines)
{
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto frequency : { 1499.0, 3999.0, 5999.0, 7919.0 })
        {
            const auto numSamples = (1 << 16) + (int) (0.5 * rate);
            const auto out = compressTone (rate, frequency, 0.5f, numSamples);
            double worstHz = 0.0;
            const auto level = test_support::worstNonHarmonicLineDb (out.getReadPointer (0), numSamples, frequency, rate, worstHz);
            EXPECT_LT (level, -70.0) << frequency << " Hz at " << rate << " Hz: " << level << " dBc at " << worstHz << " Hz";
        }
}

// The detector follows the amplitude instead of the rectified waveform, yet keeps the
// compression a rectifying peak follower with the same attack and release gives a note: as
// much reduction while it sustains, as fast a grip at the pick and as fast a let-go as it
// fades and stops. Compared, 10 ms at a time, with such a follower over a decaying note.
TEST_F (CompressorFixture, NotesAreCompressedAsAPeakFollowerWouldCompressThem)
{
    state.attackMs = 43.3f;
    state.releaseMs = 10.0f;
    state.thresholdDB = -27.0f;
    state.kneeDB = 47.6f;
    state.ratio = 4.44f;

    for (const auto frequency : { 110.0, 440.0, 1500.0 })
    {
        prepare();
        EnvelopeFollower<float> reference;
        reference.decayToZero = 1;
        reference.attackMs = 43.3f;
        reference.releaseMs = 10.0f;
        reference.prepare (sampleRate, blockSize, 1);

        // Silence, a note falling 12 dB a second from -6 dBFS, cut after 0.8 s, silence.
        const auto window = (int) (0.01 * sampleRate);
        const auto onsetWindow = (int) (0.1 * sampleRate) / window, cutWindow = (int) (0.9 * sampleRate) / window;
        double compressedDb = 0.0, referenceDb = 0.0, worstAtOnset = 0.0, worstElsewhere = 0.0;
        int inWindow = 0, windowIndex = 0;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < (int) (1.2 * sampleRate) / blockSize; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = (double) (b * blockSize + i) / sampleRate - 0.1;
                const auto level = t >= 0.0 && t < 0.8 ? 0.5 * std::pow (10.0, -12.0 * t / 20.0) : 0.0;
                const auto x = (float) (level * std::sin (juce::MathConstants<double>::twoPi * frequency * t));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            const float* channels[] { buffer.getReadPointer (0) };
            reference.analyzeBlock (channels, 1, blockSize);
            compressor.processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto e = reference.linkedEnvelope[(size_t) i];
                const auto levelDb = e > 0.0f ? juce::jmax (20.0f * std::log10 (e), -120.0f) : -120.0f;
                referenceDb += CompressorPreProcessor::gainReductionDB (levelDb, -27.0f, 47.6f, 4.44f);
                compressedDb -= 20.0 * std::log10 (juce::jmax (1.0e-6f, state.gain[(size_t) i]));
                if (++inWindow == window)
                {
                    // After the cut the gain meets silence: nothing of it is heard.
                    if (windowIndex < cutWindow)
                    {
                        auto& worst = windowIndex == onsetWindow ? worstAtOnset : worstElsewhere;
                        worst = juce::jmax (worst, std::abs (compressedDb - referenceDb) / window);
                    }
                    ++windowIndex;
                    compressedDb = referenceDb = 0.0;
                    inWindow = 0;
                }
            }
        }
        // The note's first 10 ms: a rectifying follower grabs the first peak of the waveform,
        // the amplitude of a bass note takes a few milliseconds to build up.
        EXPECT_LT (worstAtOnset, 3.5) << frequency << " Hz, first 10 ms of the note";
        EXPECT_LT (worstElsewhere, 0.6) << frequency << " Hz";
    }
}
