/*
 * Tests the formulas behind the vibrato's speed, waveform and dips, then its pre and post halves
 * working together on audio. Both halves share one state: pre computes a pair of gain curves for
 * the block and applies the first, and post applies the second, so a block has to pass through pre
 * before post. The rig owns that state and the atomics it points to, and tests change settings by
 * writing to them between blocks. Tests that run blocks call prepare first, apart from the one
 * about the unprepared module.
 */
#include <gtest/gtest.h>

#include "EffectTestHelpers.h"
#include "effects/VibratoPostProcessor.h"
#include "effects/VibratoPreProcessor.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace effects_test;
using TonewickGemel::VibratoPreProcessor;

namespace
{
constexpr int blockSize = 256;

/** The product's wiring: parameter values behind the state's pointers, the edition's tuning. */
struct VibratoRig
{
    // speedSkew and depthCurve keep the state's defaults; the expected values further down are
    // worked out with 0.78 and 0.48.
    VibratoRig()
    {
        state.intensity = &intensity;
        state.speed = &speed;
        state.ampGain = &ampGain;
        state.vibratoOn = &vibratoOn;
        state.shape = 1;
        // In the skewed sine, p^(2^a), this gives an exponent of about 0.88, which moves the crest
        // from phase 0.25 to about 0.21.
        state.asym = -0.18f;
        state.minKnobSaturation = 0.175f;
        state.maxKnobSaturation = 0.35f;
    }

    // Only pre is prepared; post has to manage with the curves it finds in the shared state.
    void prepare() { pre.prepareToPlay (sampleRate, blockSize); }

    /** Runs a constant 1.0 through pre then post for the given time; returns the lowest value
        of each curve over the last second (or over all of it when shorter). */
    std::pair<float, float> lowestCurves (double seconds)
    {
        auto lowestPre = 1.0f, lowestPost = 1.0f;
        const auto blocks = (int) (seconds * sampleRate / blockSize);
        // For 1.0 s there are 187 blocks and the start is 187 - 187 = 0, so the whole run counts.
        // jmax keeps the start from going negative on shorter runs.
        const auto lastSecond = juce::jmax (0, blocks - (int) (sampleRate / blockSize));
        for (int b = 0; b < blocks; ++b)
        {
            runBlock();
            if (b >= lastSecond)
            {
                lowestPre = juce::jmin (lowestPre, *std::min_element (state.preGainCurve.begin(), state.preGainCurve.end()));
                lowestPost = juce::jmin (lowestPost, *std::min_element (state.postGainCurve.begin(), state.postGainCurve.end()));
            }
        }
        return { lowestPre, lowestPost };
    }

    // With an input of 1.0 and nothing between the halves, the returned samples are the product of
    // the two curves.
    juce::AudioBuffer<float> runBlock (int samples = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, samples);
        pre.processBlock (buffer, midi);
        post.processBlock (buffer, midi);
        return buffer;
    }

    // The comparison is exact, so a gain that merely comes close to 1 fails. An empty curve
    // passes, as std::all_of is true for an empty range.
    bool curvesAreExactlyOne() const
    {
        const auto one = [] (float v) { return v == 1.0f; };
        return std::all_of (state.preGainCurve.begin(), state.preGainCurve.end(), one)
            && std::all_of (state.postGainCurve.begin(), state.postGainCurve.end(), one);
    }

    std::atomic<float> intensity { 10.0f }, speed { 4.65f }, ampGain { 1.0f }, vibratoOn { 1.0f };
    // Has to stay above pre and post: members are initialised in declaration order, and both
    // modules take this state in their initialisers.
    TonewickGemel::VibratoState state;
    VibratoPreProcessor pre { state };
    TonewickGemel::VibratoPostProcessor post { state };
    juce::MidiBuffer midi;
};

// The rig is a plain struct, so a test can also create further rigs next to the fixture's own.
struct VibratoFixture : ::testing::Test, VibratoRig {};
} // namespace

// The knob becomes k = (raw - 1) / 9 and the speed 1.5 + 8.5 * k^(1/skew). Raw 5.5 gives k = 0.5,
// hence 5.75 Hz at skew 1 and about 5.0 Hz at skew 0.78.
TEST (VibratoMapping, SpeedFollowsTheKnobAndItsSkew)
{
    struct Case { float raw, skew, hz; };
    const Case cases[] {
        { 1.0f, 0.78f, 1.5f }, { 10.0f, 0.78f, 10.0f },
        { 5.5f, 1.0f, 5.75f }, { 3.25f, 1.0f, 3.625f },                          // linear with skew 1
        { 5.5f, 0.78f, 1.5f + 8.5f * std::pow (0.5f, 1.0f / 0.78f) },
        { 5.5f, 0.0f, 1.5f + 8.5f * std::pow (0.5f, 100.0f) },                    // skew held at 0.01
        { -4.0f, 1.0f, 1.5f }, { 25.0f, 1.0f, 10.0f },                            // knob clamped
    };

    for (const auto& c : cases)
        EXPECT_NEAR (VibratoPreProcessor::speedHz (c.raw, c.skew), c.hz, 1.0e-5f) << c.raw << " skew " << c.skew;
}

// For the skewed sine, phase 0.5 with asymmetry 1 becomes 0.5^2 = 0.25, a quarter of a cycle, so
// the expected value is the crest, 1.
TEST (VibratoMapping, OscillatorShapes)
{
    struct Case { int shape; float phase, asym, value; };
    const Case cases[] {
        { 0, 0.25f, 0.7f, 1.0f }, { 0, 0.75f, -1.0f, -1.0f },                  // sine ignores the asymmetry
        { 1, 0.25f, 0.0f, 1.0f }, { 1, 0.5f, 1.0f, 1.0f },                      // skewed sine: p^(2^a)
        { 2, 0.0f, 0.0f, -1.0f }, { 2, 0.25f, 0.0f, 0.0f }, { 2, 0.5f, 0.0f, 1.0f }, { 2, 0.75f, 0.0f, 0.0f },
        { 2, 0.9f, 2.0f, 1.0f }, { 2, 0.1f, -2.0f, 1.0f },                      // peak held at 0.1 .. 0.9
        { 3, 0.0f, 0.0f, -1.0f }, { 3, 0.25f, 0.0f, 0.0f }, { 3, 1.0f, 0.0f, 1.0f },
        { 3, 0.0f, -1.0f, 1.0f },                                               // negative asymmetry mirrors
        { 4, 0.3f, 0.0f, 0.0f }, { -1, 0.3f, 0.0f, 0.0f },                      // unknown shapes are silent
    };

    for (const auto& c : cases)
        EXPECT_NEAR (VibratoPreProcessor::oscillator (c.shape, c.phase, c.asym), c.value, 1.0e-5f)
            << "shape " << c.shape << " phase " << c.phase << " asym " << c.asym;
}

// The weight inverts the wave: -1 gives 1 and +1 gives 0, so the wave's troughs are where the gain
// dips most.
TEST (VibratoMapping, SaturationNarrowsTheDips)
{
    // Saturation 0: the raised wave itself.
    for (auto o : { -1.0f, -0.5f, 0.0f, 0.6f, 1.0f })
        EXPECT_FLOAT_EQ (VibratoPreProcessor::dipWeight (o, 0.0f), 0.5f - 0.5f * o);

    EXPECT_FLOAT_EQ (VibratoPreProcessor::dipWeight (-1.0f, 0.35f), 1.0f);     // the bottom of a dip stays full
    // Halfway down, the unsaturated weight is 0.5; a saturation of 0.35 has to push it below 0.25.
    EXPECT_LT (VibratoPreProcessor::dipWeight (0.0f, 0.35f), 0.5f * 0.5f);     // its flanks get narrower
    EXPECT_LT (VibratoPreProcessor::dipWeight (0.0f, 0.35f), VibratoPreProcessor::dipWeight (0.0f, 0.175f));
}

// The two shares add up to 1 and move linearly with the knob: 5.5 is midway between 1 and 10, so
// pre gets (0.67 + 0.3) / 2 = 0.485.
TEST_F (VibratoFixture, GainKnobSharesTheDepthBetweenPreAndPost)
{
    struct Case { float ampGain, preShare, postShare; };
    for (const auto& c : { Case { 1.0f, 0.67f, 0.33f }, Case { 10.0f, 0.3f, 0.7f }, Case { 5.5f, 0.485f, 0.515f } })
    {
        ampGain = c.ampGain;
        // Prepared again for each case, because the minimum covers the whole run and a ramp from
        // the previous knob position could leave a deeper dip in it.
        prepare();
        // Speed 4.65 is about 4.2 Hz, so one second holds some four dips and the deepest point is
        // reached.
        const auto [lowestPre, lowestPost] = lowestCurves (1.0);
        // At full intensity the deepest point of each curve is 1 minus its share.
        EXPECT_NEAR (lowestPre, 1.0f - c.preShare, 2.0e-3f) << c.ampGain;
        EXPECT_NEAR (lowestPost, 1.0f - c.postShare, 2.0e-3f) << c.ampGain;
    }
}

TEST_F (VibratoFixture, DepthFollowsIntensityThroughItsCurve)
{
    intensity = 5.5f;
    prepare();
    const auto [lowestPre, lowestPost] = lowestCurves (1.0);
    // Intensity 5.5 is half of the 1 to 10 range, so the depth is 0.5^0.48, about 0.717. The
    // lowest gains are then about 0.520 for pre and 0.763 for post.
    const auto depth = std::pow (0.5f, 0.48f);
    EXPECT_NEAR (lowestPre, 1.0f - depth * 0.67f, 2.0e-3f);
    EXPECT_NEAR (lowestPost, 1.0f - depth * 0.33f, 2.0e-3f);
}

TEST_F (VibratoFixture, NoModulationGivesCurvesOfExactlyOne)
{
    struct Case { const char* what; std::function<void (VibratoRig&)> set; };
    const Case cases[] {
        { "intensity at 1", [] (VibratoRig& f) { f.intensity = 1.0f; } },
        { "vibrato off", [] (VibratoRig& f) { f.vibratoOn = 0.0f; } },
        { "no vibrato parameter", [] (VibratoRig& f) { f.state.vibratoOn = nullptr; } },
        { "no intensity parameter", [] (VibratoRig& f) { f.state.intensity = nullptr; } },
    };

    for (const auto& c : cases)
    {
        // A fresh rig for each case, so that a null pointer or setting from one cannot carry over
        // into the next.
        VibratoRig f;
        c.set (f);
        f.prepare();
        for (int b = 0; b < 20; ++b)
        {
            const auto out = f.runBlock();
            ASSERT_TRUE (f.curvesAreExactlyOne()) << c.what << ", block " << b;
            ASSERT_EQ (peak (out, 1), 1.0f) << c.what;
        }
    }
}

TEST_F (VibratoFixture, SwitchingOffFadesWithinTenMillisecondsWhileTheOscillatorRuns)
{
    prepare();
    // Gets the modulation under way, so that there is something to fade; the returned minima are
    // not needed.
    lowestCurves (0.5);

    vibratoOn = 0.0f;
    const auto phaseBefore = pre.getPhase();
    const auto tenMs = (int) (0.01 * sampleRate);
    runBlock (tenMs);
    // The curves describe the latest block only. For this one to be all ones, the fade must have
    // ended within the 480 samples before it.
    runBlock (blockSize);
    EXPECT_TRUE (curvesAreExactlyOne());

    // 1.5 + 8.5 * k^(1/0.78) Hz for "Speed" 4.65, over 10 ms plus one block.
    const auto hz = VibratoPreProcessor::speedHz (4.65f, 0.78f);
    // 480 + 256 samples last 15.3 ms, about 0.064 of a cycle at 4.2 Hz; fmod wraps a phase that
    // passes 1.
    const auto advanced = std::fmod (phaseBefore + hz * (float) (tenMs + blockSize) / (float) sampleRate, 1.0f);
    EXPECT_NEAR (pre.getPhase(), advanced, 1.0e-4f);
}

TEST_F (VibratoFixture, SpeedSetsTheOscillatorRate)
{
    // From phase 0, a third of a second at 1.5 Hz is half a cycle; at 10 Hz, three and a third.
    for (auto [raw, expectedPhase] : { std::pair { 1.0f, 0.5f }, { 10.0f, 1.0f / 3.0f } })
    {
        speed = raw;
        // This has to bring the phase back to 0, or the second speed would start from where the
        // first one ended.
        prepare();
        // 62 blocks of 256 make 15872 samples, so this first block has 128 and the total is
        // exactly 16000, a third of a second.
        runBlock (16000 - blockSize * 62);  // blocks of any length advance the same clock
        for (int b = 0; b < 62; ++b)
            runBlock();
        EXPECT_NEAR (pre.getPhase(), expectedPhase, 1.0e-3f) << raw;
    }
}

TEST_F (VibratoFixture, PostAppliesTheCurveOfTheSamePass)
{
    ampGain = 10.0f;
    prepare();
    lowestCurves (0.3);

    juce::AudioBuffer<float> buffer (1, blockSize);
    fillSine (buffer, 0.5f, 440.0);
    // Both halves work in place, so the input is copied before pre scales it.
    const auto input = buffer;
    pre.processBlock (buffer, midi);
    // Copied before post runs, so the check below uses the curve as pre left it.
    const std::vector<float> preCurve = state.preGainCurve;

    auto afterAmp = buffer;  // the amplifier would sit here
    post.processBlock (afterAmp, midi);

    for (int i = 0; i < blockSize; ++i)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), input.getSample (0, i) * preCurve[(size_t) i]);
        EXPECT_FLOAT_EQ (afterAmp.getSample (0, i), buffer.getSample (0, i) * state.postGainCurve[(size_t) i]);
    }
}

TEST_F (VibratoFixture, PostPassesBlocksTheCurveDoesNotCover)
{
    prepare();
    lowestCurves (0.3);

    // The curves now cover 256 samples: 257 is one too many, and 0 is the empty block. Both must
    // come back bit for bit.
    for (auto samples : { blockSize + 1, 0 })
    {
        auto buffer = sineBuffer (2, samples, 0.5f);
        const auto input = buffer;
        post.processBlock (buffer, midi);
        EXPECT_TRUE (bitIdentical (buffer, input)) << samples;
    }
}

TEST_F (VibratoFixture, ResetSmoothersJumpsToNewSettingsAndKeepsThePhase)
{
    // One vibrato settled at full intensity, one that was at zero intensity until now: after
    // resetSmoothers the second sounds exactly like the first, with no ramp in between.
    VibratoRig settled;
    settled.prepare();
    intensity = 1.0f;
    prepare();

    // Both rigs start at phase 0 with the same speed and run the same number of blocks, so their
    // oscillators stay in step and only the depth differs.
    for (int b = 0; b < 10; ++b)
    {
        settled.runBlock();
        runBlock();
    }

    intensity = 10.0f;
    const auto phase = pre.getPhase();
    // Without this call the depth would ramp up from zero and the next block would differ from the
    // settled rig's.
    pre.resetSmoothers();
    EXPECT_EQ (pre.getPhase(), phase);

    const auto expected = settled.runBlock();
    EXPECT_TRUE (bitIdentical (runBlock(), expected));
}

// The fixture does not prepare pre on its own, so the module is still unprepared here.
TEST_F (VibratoFixture, UnpreparedPreModuleLeavesTheBlockAlone)
{
    auto buffer = sineBuffer (2, 64, 0.5f);
    const auto input = buffer;
    pre.processBlock (buffer, midi);
    EXPECT_TRUE (bitIdentical (buffer, input));
}

TEST_F (VibratoFixture, CorruptValuesKeepTheCurvesFiniteAndRecover)
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    prepare();
    intensity = notANumber;
    state.speedSkew = notANumber;
    state.asym = notANumber;
    state.depthCurve = notANumber;
    state.minKnobSaturation = notANumber;
    for (int b = 0; b < 20; ++b)
        EXPECT_TRUE (allFinite (runBlock())) << b;

    // With valid settings back and the gain knob still at 1, the usual shares of 0.67 and 0.33
    // must return. A NaN left behind in a smoothed value or in the phase would spoil these minima.
    intensity = 10.0f;
    state.speedSkew = 0.78f;
    state.asym = -0.18f;
    state.depthCurve = 0.48f;
    state.minKnobSaturation = 0.175f;
    const auto [lowestPre, lowestPost] = lowestCurves (1.0);
    EXPECT_NEAR (lowestPre, 1.0f - 0.67f, 2.0e-3f);
    EXPECT_NEAR (lowestPost, 1.0f - 0.33f, 2.0e-3f);
}
