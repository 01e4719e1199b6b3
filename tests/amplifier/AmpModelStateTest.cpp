/*
 * Checks the per-model state that turns one knob position into three per-sample streams: the
 * conditioning value, the drive gain and the make-up gain. The knob is smoothed into the
 * conditioning range first, and both gains are then looked up in tables at the place where the
 * smoothed value stands. A state must be prepared before its smoothers run, and reset puts it at
 * rest on a knob position. The skew curve, the equaliser coefficients and the neutral defaults are
 * tested on their own.
 */
#include <gtest/gtest.h>

#include "Tonewick_core/amp/AmpModelState.h"
#include "amp/GemelConfig.h"

#include <cmath>

namespace
{
// Also the length of the state's sample buffers once prepared, which lets the ramp test below
// append whole buffers and use the index as time.
constexpr int modelBlock = 256;

// Prepares for two channels at 96 kHz, so 4800 samples are 50 ms in the tests below.
std::unique_ptr<AmpModelState> makePreparedState (const AmpModelState::Params& params = GemelConfig::makeModelParams())
{
    auto state = std::make_unique<AmpModelState> (params);
    juce::dsp::ProcessSpec spec { 96000.0, (juce::uint32) modelBlock, 2 };
    state->prepare (spec);
    return state;
}

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
} // namespace

// Conditioning runs linearly from 0.059 to 0.929, so knob 0.5 gives 0.059 + 0.5 * 0.87 = 0.494.
// The gains are linear factors, for example 10^(-0.26 / 20) = 0.9705 for the drive at knob 0.
TEST (AmpModelState, KnobGivesConditioningDriveAndMakeUp)
{
    const struct
    {
        float knob, conditioning, drive, makeUp;
    } cases[] = {
        { 0.0f, 0.059f, 0.9705099f, 5.1522865f },
        { 0.5f, 0.494f, 0.9711152f, 1.8188763f },
        { 1.0f, 0.929f, 0.9716280f, 1.7988710f },
    };

    auto state = makePreparedState();
    for (const auto& c : cases)
    {
        // Resetting to the same knob first leaves nothing to smooth, so the first and last sample
        // must agree.
        state->reset (c.knob);
        state->processSmoothers (c.knob, 64);
        for (int i : { 0, 63 })
        {
            EXPECT_NEAR (state->gainParam.values[(size_t) i], c.conditioning, 1.0e-7f) << c.knob;
            EXPECT_NEAR (state->driveGains[(size_t) i], c.drive, 1.0e-7f) << c.knob;
            EXPECT_NEAR (state->makeUpGains[(size_t) i], c.makeUp, 5.0e-7f) << c.knob;
        }
    }
}

TEST (AmpModelState, TableEndsAreTheCurveEnds)
{
    AmpModelState state (GemelConfig::makeModelParams());
    const auto* drive = state.getDriveTable();
    const auto* makeUp = state.getMakeUpTable();
    EXPECT_FLOAT_EQ (drive[0], dbToGain (-0.26f));
    EXPECT_FLOAT_EQ (drive[511], dbToGain (-0.25f));
    EXPECT_FLOAT_EQ (makeUp[0], dbToGain (14.24f));
    EXPECT_FLOAT_EQ (makeUp[511], dbToGain (5.10f));

    // By the plain formula -100 dB would be 0.00001; the table must hold exactly zero instead.
    AmpModelState::Params silent;
    silent.makeUpMinDB = -100.0f;
    silent.makeUpCenterDB = -100.0f;
    silent.makeUpMaxDB = -100.0f;
    AmpModelState quiet (silent);
    EXPECT_EQ (quiet.getMakeUpTable()[0], 0.0f);
    EXPECT_EQ (quiet.getMakeUpTable()[511], 0.0f);
}

// The curve keeps 0 and 1 fixed and bends so that the input equal to mid comes out as 0.5.
TEST (AmpModelState, SkewCurve)
{
    const struct
    {
        float u, mid, expected;
    } cases[] = {
        { 0.3f, 0.5f, 0.3f },    // linear at mid 0.5
        { 0.2f, 0.2f, 0.5f },    // half-way at u = mid, below the centre
        { 0.8f, 0.8f, 0.5f },    // and above it
        { 0.0f, 0.3f, 0.0f },
        { 1.0f, 0.7f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (AmpModelState::shape (c.u, c.mid), c.expected, 1.0e-6f) << c.u << " " << c.mid;

    for (float u : { 0.1f, 0.5f, 0.9f })
    {
        // Mid is limited to 0.05 and 0.95, so values outside act like the nearest limit.
        EXPECT_EQ (AmpModelState::shape (u, 0.01f), AmpModelState::shape (u, 0.05f));
        EXPECT_EQ (AmpModelState::shape (u, 0.99f), AmpModelState::shape (u, 0.95f));
    }
}

TEST (AmpModelState, KnobJumpRampsThenFollowsThenRests)
{
    auto state = makePreparedState();
    state->reset (0.0f);

    std::vector<float> conditioning, drive;
    // Stays -1 if the smoother never rests within the 200 blocks, which the check against the ramp
    // length then catches.
    int blocksUntilRest = -1;
    for (int block = 0; block < 200; ++block)
    {
        state->processSmoothers (1.0f, modelBlock);
        conditioning.insert (conditioning.end(), state->gainParam.values.begin(), state->gainParam.values.end());
        drive.insert (drive.end(), state->driveGains.begin(), state->driveGains.end());
        if (! state->gainParam.isMoving())
        {
            blocksUntilRest = block;
            break;
        }
    }

    // The follower trails a 50 ms ramp, never overshoots, and moves monotonically.
    for (size_t i = 1; i < conditioning.size(); ++i)
    {
        ASSERT_GE (conditioning[i], conditioning[i - 1]) << i;
        ASSERT_LE (conditioning[i], 0.929f + 1.0e-6f) << i;
        // The straight ramp is an upper bound for the follower. It uses i + 1 because the first
        // sample has already moved one step.
        const auto ramp = 0.059f + (0.929f - 0.059f) * std::min (1.0f, (float) (i + 1) / 4800.0f);
        ASSERT_LE (conditioning[i], ramp + 1.0e-5f) << i;
    }
    EXPECT_GT (conditioning[2400], 0.059f + 0.05f);
    EXPECT_LT (conditioning[4799], 0.929f - 0.05f) << "the follower lags the end of the ramp";

    // The gains are looked up where the conditioning value stands, sample by sample.
    for (size_t i : { (size_t) 100, (size_t) 3000, (size_t) 6000 })
    {
        // Inverts the conditioning range to get the table position, so 0.494 would give 0.5 again.
        const auto p = (conditioning[i] - 0.059f) / (0.929f - 0.059f);
        EXPECT_NEAR (drive[i], AmpModelState::lookup (state->getDriveTable(), p), 1.0e-6f);
    }

    // The ramp spans 4800 / 256 = 18 full blocks, and the lagging follower needs longer than that.
    ASSERT_GT (blocksUntilRest, 4800 / modelBlock) << "settles after the ramp";
    EXPECT_LT (blocksUntilRest * modelBlock, 96000) << "settles within a second";

    state->processSmoothers (1.0f, modelBlock);
    EXPECT_FALSE (state->gainParam.isMoving());
    for (int i = 0; i < modelBlock; ++i)
    {
        // Exact equality is meant: at rest the value lands on the target and does not merely come
        // close to it.
        ASSERT_EQ (state->gainParam.values[(size_t) i], 0.929f);
        ASSERT_EQ (state->driveGains[(size_t) i], state->driveGains[0]);
    }
}

TEST (AmpModelState, EqualConditioningBoundsLookUpTheRawKnob)
{
    auto params = GemelConfig::makeModelParams();
    // With an empty range the table position cannot be worked out from the conditioning value, as
    // that would divide by zero. The raw knob, 0.7, is used as the position instead.
    params.paramMax = params.paramMin;
    auto state = makePreparedState (params);
    state->reset (0.0f);
    state->processSmoothers (0.7f, 32);
    EXPECT_FALSE (state->gainParam.isMoving());
    EXPECT_EQ (state->makeUpGains[0], AmpModelState::lookup (state->getMakeUpTable(), 0.7f));
    EXPECT_EQ (state->makeUpGains[31], state->makeUpGains[0]);
}

TEST (AmpModelState, DisabledEqualiserIsIdentityAndBypassed)
{
    auto state = makePreparedState();
    EXPECT_TRUE (state->eqABypassed);
    EXPECT_FALSE (state->eqBBypassed);

    for (auto& eq : state->eqAFilters)
    {
        const auto& c = eq.getBandCoefficients<2>();
        // A leading coefficient of 1 with all others 0 makes the output equal to the input.
        EXPECT_EQ (c.coefficients[0], 1.0f);
        for (size_t k = 1; k < c.coefficients.size(); ++k)
            EXPECT_EQ (c.coefficients[k], 0.0f);
    }

    // eqB's fifth band cuts a little around 2847 Hz.
    const auto& peak = state->eqBFilters[1].getBandCoefficients<4>();
    const auto magnitude = peak.getMagnitudeForFrequency (2847.0, 96000.0);
    // At its centre frequency a peak filter's magnitude is the band's gain, so the setting can be
    // read off directly.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (magnitude), -0.23, 0.01);
}

TEST (AmpModelState, DefaultParams)
{
    const AmpModelState::Params p;
    EXPECT_EQ (p.paramMin, 0.0f);
    EXPECT_EQ (p.paramMax, 1.0f);
    EXPECT_EQ (p.driveMid, 0.5f);
    EXPECT_EQ (p.makeUpCenterPos, 0.5f);
    EXPECT_FALSE (p.eqAEnabled);
    EXPECT_FALSE (p.eqBEnabled);
    for (const auto& band : p.eqB)
    {
        EXPECT_EQ (band.type, (int) kx::FilterType::peak);
        EXPECT_EQ (band.frequency, 1000.0f);
        EXPECT_EQ (band.gainDb, 0.0f);
        EXPECT_EQ (band.q, 0.707f);
    }
}
