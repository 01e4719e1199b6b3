/*
 * Checks that the developer trees, the atomic fields the modules read and the host parameters stay
 * in step. Defaults are seeded into the trees, and a property change is checked and clamped on its
 * way to its field. A parameter change enters through handleParameterValueChanged, which updates a
 * field and, for the reverb mix, the tree too. When that happens on another thread, the tree waits
 * for applyPendingTreeWrites. Channel widths come from the fixture's callbacks and take effect in
 * refreshChannelLayout.
 */
#include "DevTreesTestFixture.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{
using namespace TonewickGemel;

// Every key of every tree, in seeding order, with its stored type and default. 'd' double,
// 'i' int, 'b' bool. Single-precision defaults are stored widened: compare against the float.
struct KeyRow { const char* key; char type; double value; };
// The pointer to member names a tree without an instance, so one static table serves the new
// DeveloperTrees object that each test builds.
struct TreeRow { juce::ValueTree DeveloperTrees::*tree; const char* type; std::vector<KeyRow> keys; };

// One double column holds all three kinds of default: flags are written as 0 or 1 and counts as
// whole numbers. A literal with an f suffix is rounded to a float first and then widened, so
// -0.18f is a different number from -0.18, and dropping a suffix here breaks the exact comparison.
const std::vector<TreeRow>& defaultsTable()
{
    static const std::vector<TreeRow> table {
        { &DeveloperTrees::vibratoDev, "VibratoDev",
          { { "shape", 'i', 1 }, { "asym", 'd', -0.18f }, { "depthCurve", 'd', 0.48f }, { "speedSkew", 'd', 0.78f },
            { "minKnobPre", 'd', 0.67f }, { "maxKnobPre", 'd', 0.3f }, { "minKnobPost", 'd', 0.33f },
            { "maxKnobPost", 'd', 0.7f }, { "minKnobSaturation", 'd', 0.175f }, { "maxKnobSaturation", 'd', 0.35f } } },
        { &DeveloperTrees::compressorDev, "CompressorDev",
          { { "attackMs", 'd', 43.3f }, { "releaseMs", 'd', 10 }, { "thresholdDB", 'd', -27 }, { "kneeDB", 'd', 47.6f },
            { "ratio", 'd', 4.44f }, { "scHpFreqHz", 'd', 43 }, { "scHpQ", 'd', 0.29f }, { "scBellFreqHz", 'd', 2642 },
            { "scBellQ", 'd', 0.29f }, { "scBellGainDB", 'd', 3.8f }, { "mix", 'd', 0.84f }, { "minKnobMix", 'd', 1 },
            { "maxKnobMix", 'd', 0.7f }, { "makeUpDB", 'd', 0.1f } } },
        { &DeveloperTrees::subbandReverbDev, "SubbandReverbDev",
          { { "enabled", 'b', 1 }, { "mix", 'd', -1 /* follows the knob */ }, { "spring", 'd', 0.812f }, { "rt20", 'd', 1 },
            { "periodMs", 'd', 35 }, { "diffusion", 'd', 0.25 }, { "count", 'i', 800 }, { "eqHpFreqHz", 'd', 19 },
            { "eqHpQ", 'd', 0.707f }, { "eqPeakFreqHz", 'd', 1000 }, { "eqPeakQ", 'd', 0.707f }, { "eqPeakGainDB", 'd', 0 },
            { "eqLpFreqHz", 'd', 21000 }, { "eqLpQ", 'd', 0.707f }, { "sharedSize", 'd', 0.52f }, { "rt20MinSec", 'd', 0.26f },
            { "rt20MaxSec", 'd', 0.78f }, { "gainDb", 'd', -6 }, { "predelayMs", 'd', 45.5 }, { "drySkew", 'd', 1.3f },
            { "reverbKnobNorm", 'd', 0.5 }, { "maxMix", 'd', 0.484f } } },
        { &DeveloperTrees::odPedalDev, "OdPedalDev",
          { { "inputDB", 'd', -4.8f }, { "outputDB", 'd', -1.6f }, { "subsonicHpfFreqHz", 'd', 24 }, { "subsonicHpfEnabled", 'b', 1 } } },
        { &DeveloperTrees::clipperDev, "ClipperDev", { { "enabled", 'b', 1 }, { "inDb", 'd', -1.0 }, { "outDb", 'd', 0.0 } } },
        { &DeveloperTrees::roomReverbDev, "RoomReverbDev",
          { { "preDelayMs", 'd', 8.1f }, { "polarityInvert", 'b', 0 }, { "wetEndpointDB", 'd', 3 }, { "wetSkew", 'd', 0.9f },
            { "dryEndpointDB", 'd', -6 }, { "drySkew", 'd', 1.72f }, { "wetEndpointDBMono", 'd', 3 }, { "wetSkewMono", 'd', 0.9f },
            { "dryEndpointDBMono", 'd', -4.5 }, { "drySkewMono", 'd', 1.5 }, { "crossfeedPercent", 'd', 95 },
            { "wetTrimDB", 'd', 5.2f } } },
        { &DeveloperTrees::eqDev, "EqDev", {} },
        { &DeveloperTrees::gainDev, "GainDev",
          { { "driveMinDB", 'd', 1.0 }, { "driveMaxDB", 'd', 1.01 }, { "makeUpMinDB", 'd', 6.4 }, { "makeUpMaxDB", 'd', -2.74 },
            { "makeUpCenterDB", 'd', -2.63 }, { "staticInTrimDB", 'd', -1.26 }, { "staticOutTrimDB", 'd', 7.84 },
            { "paramMin", 'd', 0.059 }, { "paramMax", 'd', 0.929 }, { "driveMid", 'd', 0.46 }, { "makeUpCenterPos", 'd', 0.44 },
            { "makeUpLowMid", 'd', 0.45 }, { "makeUpHighMid", 'd', 0.44 } } },
        { &DeveloperTrees::gateDev, "GateDev",
          { { "gSoft_releaseMinMs", 'd', 20 }, { "gSoft_releaseMaxMs", 'd', 1000 }, { "gSoft_releaseMinDiffDb", 'd', 5 },
            { "gSoft_releaseMaxDiffDb", 'd', 16 }, { "gSoft_holdTimeMs", 'd', 12 }, { "gSoft_maxDepthDb", 'd', -14 },
            { "gSoft_ratio", 'd', 20 }, { "gHard_releaseMinMs", 'd', 17 }, { "gHard_releaseMaxMs", 'd', 500 },
            { "gHard_releaseMinDiffDb", 'd', 5 }, { "gHard_releaseMaxDiffDb", 'd', 16 }, { "gHard_holdTimeMs", 'd', 10.7f },
            { "gHard_maxDepthDb", 'd', -38.5 }, { "gHard_ratio", 'd', 45 } } },
        { &DeveloperTrees::tunerDev, "TunerDev",
          { { "attackMs", 'd', 240 }, { "releaseMs", 'd', 692 }, { "idleMs", 'd', 217 }, { "confirmations", 'i', 2 } } },
    };
    return table;
}

TEST_F (DevTreesTest, TreesHoldEveryKeyInSeedingOrderWithItsTypeAndDefault)
{
    for (const auto& row : defaultsTable())
    {
        // Applies the row's member pointer to the fixture's object to get at the actual tree.
        const auto& tree = (*trees).*(row.tree);
        SCOPED_TRACE (row.type);
        EXPECT_EQ (tree.getType().toString(), juce::String (row.type));
        EXPECT_EQ (tree.getNumChildren(), 0);
        // This has to stop the test when the counts differ, because the loop below reads property
        // names by index. An extra or missing key is caught here, a changed order by the name
        // comparison.
        ASSERT_EQ (tree.getNumProperties(), (int) row.keys.size());

        for (size_t i = 0; i < row.keys.size(); ++i)
        {
            const auto& key = row.keys[i];
            SCOPED_TRACE (key.key);
            EXPECT_EQ (tree.getPropertyName ((int) i).toString(), juce::String (key.key));

            const auto& value = tree[key.key];
            switch (key.type)
            {
                // The stored type is checked before the value, since a var converts freely: a
                // count held as the double 800.0 would pass a comparison after the cast.
                case 'i': EXPECT_TRUE (value.isInt()); EXPECT_EQ ((int) value, (int) key.value); break;
                case 'b': EXPECT_TRUE (value.isBool()); EXPECT_EQ ((bool) value, key.value != 0); break;
                default:
                    EXPECT_TRUE (value.isDouble());
                    if (key.value != -1)
                        EXPECT_EQ ((double) value, key.value); // exact: the widened float, not the decimal
            }
        }
    }

    // The widened single-precision value, exactly as the tree has always saved it.
    EXPECT_EQ ((double) trees->vibratoDev["asym"], -0.18000000715255737);
    // The text form keeps the digits of the widened float, which is why saved states show the long
    // number.
    EXPECT_NE (trees->vibratoDev["asym"].toString(), "-0.18");
}

TEST_F (DevTreesTest, SeedingKeepsValuesAndAddsMissingKeys)
{
    // Sets up three cases in one tree: a key with a changed value, a key that is gone and a key
    // that seeding does not know. Just the second may be written by the call below.
    trees->odPedalDev.setProperty ("inputDB", 2.5, nullptr);
    trees->odPedalDev.removeProperty ("outputDB", nullptr);
    trees->odPedalDev.setProperty ("somethingElse", "kept", nullptr);

    trees->seedOdPedalDevTreeDefaults();

    EXPECT_EQ ((double) trees->odPedalDev["inputDB"], 2.5);
    EXPECT_EQ ((double) trees->odPedalDev["outputDB"], (double) -1.6f);
    EXPECT_EQ (trees->odPedalDev["somethingElse"].toString(), "kept");
}

TEST_F (DevTreesTest, ConstructionCopiesDefaultsAndParameterPointersIntoTheBlocks)
{
    EXPECT_EQ (trees->vibratoState.shape.load(), 1);
    EXPECT_FLOAT_EQ (trees->vibratoState.asym.load(), -0.18f);
    EXPECT_FLOAT_EQ (trees->vibratoState.maxKnobSaturation.load(), 0.35f);
    // These compare addresses, not values. The block points at the parameter's own atomic, so a
    // module sees a new value without the trees having to copy it.
    EXPECT_EQ (trees->vibratoState.intensity, host.parameters.getRawParameterValue ("Intensity"));
    EXPECT_EQ (trees->vibratoState.speed, host.parameters.getRawParameterValue ("Speed"));
    EXPECT_EQ (trees->vibratoState.ampGain, host.parameters.getRawParameterValue ("Amp-Gain"));
    EXPECT_EQ (trees->vibratoState.vibratoOn, host.parameters.getRawParameterValue ("Vibrato"));

    EXPECT_FLOAT_EQ (trees->compressorState.makeUpDB.load(), 0.1f);
    EXPECT_EQ (trees->compressorState.ampGain, host.parameters.getRawParameterValue ("Amp-Gain"));
    // The compressor reads the pedal switch straight from the pedal's block, and the subband
    // reverb reads its size in the same way from the shared field further down. Both targets are
    // members of the same DeveloperTrees object, so these pointers hold as long as that object
    // stays where it is.
    EXPECT_EQ (trees->compressorState.pedalOn, &trees->odPedalState.on);

    EXPECT_FLOAT_EQ (trees->subbandReverbState.predelayMs.load(), 45.5f);
    EXPECT_FLOAT_EQ (trees->subbandReverbState.diffusion.load(), 0.25f);
    EXPECT_EQ (trees->subbandReverbState.count.load(), 800);
    EXPECT_EQ (trees->subbandReverbState.size, &trees->sharedReverbSize);
    EXPECT_FLOAT_EQ (trees->subbandMaxMix.load(), 0.484f);

    EXPECT_FLOAT_EQ (trees->odPedalState.inputDb.load(), -4.8f);
    EXPECT_FLOAT_EQ (trees->clipperState.inDb.load(), -1.0f);
    EXPECT_FLOAT_EQ (trees->roomReverbState.wetTrimDb.load(), 5.2f);
    EXPECT_FLOAT_EQ (trees->roomReverbState.crossfeedPercent.load(), 95.0f);
    EXPECT_EQ (tuner.confirmationsNeeded, 2);

    // The parameters' share, copied at the end.
    EXPECT_NEAR (trees->sharedReverbSize.load(), 0.41778f, 1.0e-5f);
    // These come from the parameters rather than from tree defaults: the shared size above is
    // about 0.418, although the tree's "sharedSize" starts at 0.52.
    EXPECT_TRUE (trees->subbandReverbState.enabled.load());
    EXPECT_FALSE (trees->odPedalState.on.load());
    // The level knob's default position, about 0.2967, times the maximum mix of 0.484 gives
    // 0.14359. The tree must show the same number as the field.
    EXPECT_NEAR (trees->subbandReverbState.mix.load(), 0.14359f, 1.0e-5f);
    EXPECT_NEAR ((double) trees->subbandReverbDev["mix"], 0.14359, 1.0e-5);
}

// A developer (or a restored state) writes a tree property; its field follows, clamped to what
// the module can use. Non-finite values, text that spells one and text that is no number are
// refused.
TEST_F (DevTreesTest, PropertyChangesReachTheirFieldsClampedAndFinite)
{
    auto& t = *trees;
    using Field = std::function<float()>;
    // The fields are atomics of several types, values returned from the gate getter and a plain
    // tuner member, so each row brings a function that reads its own as a float.
    struct Case { juce::ValueTree* tree; const char* key; juce::var value; Field field; float expected; };
    // NaN can serve as the marker because no row expects it as a result: each field read after a
    // change must be finite.
    const auto unchanged = std::numeric_limits<float>::quiet_NaN(); // marker: the field keeps its value

    // The rows share one set of trees and run in order. Confirmations go 0 to 1, then 5, then 1e9
    // to 64, and the final "nan" has to leave 64. A count of 1e12 does not fit an int, so it must
    // be limited to 2000 before conversion. "sharedSize" leaves its field alone, because the size
    // follows the parameter.
    const Case cases[] {
        { &t.vibratoDev, "depthCurve", 0.9, [&] { return t.vibratoState.depthCurve.load(); }, 0.9f },
        { &t.vibratoDev, "shape", 7, [&] { return (float) t.vibratoState.shape.load(); }, 3.0f },
        { &t.vibratoDev, "shape", "2", [&] { return (float) t.vibratoState.shape.load(); }, 2.0f },
        { &t.vibratoDev, "asym", "nan", [&] { return t.vibratoState.asym.load(); }, unchanged },
        { &t.compressorDev, "ratio", 0.5, [&] { return t.compressorState.ratio.load(); }, 1.0f },
        { &t.compressorDev, "attackMs", std::numeric_limits<double>::infinity(), [&] { return t.compressorState.attackMs.load(); }, unchanged },
        { &t.compressorDev, "thresholdDB", "-inf", [&] { return t.compressorState.thresholdDB.load(); }, unchanged },
        { &t.subbandReverbDev, "count", 1.0e12, [&] { return (float) t.subbandReverbState.count.load(); }, 2000.0f },
        { &t.subbandReverbDev, "count", "-2147483648", [&] { return (float) t.subbandReverbState.count.load(); }, 0.0f },
        { &t.subbandReverbDev, "predelayMs", 500.0, [&] { return t.subbandReverbState.predelayMs.load(); }, 210.0f },
        { &t.subbandReverbDev, "sharedSize", 0.9, [&] { return t.sharedReverbSize.load(); }, unchanged },
        { &t.odPedalDev, "inputDB", -1000.0, [&] { return t.odPedalState.inputDb.load(); }, -48.0f },
        { &t.odPedalDev, "outputDB", 3.0, [&] { return t.odPedalState.outputDb.load(); }, 3.0f },
        { &t.clipperDev, "enabled", "0", [&] { return t.clipperState.enabled.load() ? 1.0f : 0.0f; }, 0.0f },
        { &t.clipperDev, "enabled", "true", [&] { return t.clipperState.enabled.load() ? 1.0f : 0.0f; }, 1.0f },
        { &t.clipperDev, "outDb", "abc", [&] { return t.clipperState.outDb.load(); }, unchanged },
        { &t.clipperDev, "outDb", "", [&] { return t.clipperState.outDb.load(); }, unchanged },
        { &t.clipperDev, "outDb", "1e400", [&] { return t.clipperState.outDb.load(); }, unchanged },
        { &t.roomReverbDev, "preDelayMs", 80.0, [&] { return t.roomReverbState.preDelayMs.load(); }, 50.0f },
        { &t.roomReverbDev, "crossfeedPercent", -5.0, [&] { return t.roomReverbState.crossfeedPercent.load(); }, 0.0f },
        { &t.roomReverbDev, "polarityInvert", true, [&] { return t.roomReverbState.polarityInvert.load() ? 1.0f : 0.0f; }, 1.0f },
        { &t.gateDev, "gSoft_ratio", 0.2, [&] { return t.getGateModeParameters (KorvaneDigital::Core::Params::Soft).ratio; }, 1.0f },
        { &t.gateDev, "gHard_maxDepthDb", 10.0, [&] { return t.getGateModeParameters (KorvaneDigital::Core::Params::Hard).maxDepthDb; }, 0.0f },
        { &t.gateDev, "gHard_holdTimeMs", "nan", [&] { return t.getGateModeParameters (KorvaneDigital::Core::Params::Hard).holdTimeMs; }, unchanged },
        { &t.tunerDev, "confirmations", 0, [&] { return (float) tuner.confirmationsNeeded; }, 1.0f },
        { &t.tunerDev, "confirmations", 5, [&] { return (float) tuner.confirmationsNeeded; }, 5.0f },
        { &t.tunerDev, "confirmations", 1.0e9, [&] { return (float) tuner.confirmationsNeeded; }, 64.0f },
        { &t.tunerDev, "confirmations", "nan", [&] { return (float) tuner.confirmationsNeeded; }, unchanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tree->getType().toString() + " " + c.key + " = " + c.value.toString());
        // Read again for each row, since an earlier row may have changed the same field.
        const auto before = c.field();
        // Tree listeners run inside setProperty on the calling thread, so the field can be read
        // straight afterwards.
        c.tree->setProperty (c.key, c.value, nullptr);
        const auto after = c.field();

        EXPECT_TRUE (std::isfinite (after));
        // NaN is unequal even to itself, so the marker has to be recognised with isnan.
        if (std::isnan (c.expected))
            EXPECT_EQ (after, before);
        else
            EXPECT_FLOAT_EQ (after, c.expected);
    }
}

TEST_F (DevTreesTest, GateModesFollowTheirKeysAndAskForAReload)
{
    using KorvaneDigital::Core::Params::Hard;
    using KorvaneDigital::Core::Params::Soft;

    const auto softDefaults = DeveloperTrees::gemelGateModeDefaults (Soft);
    const auto soft = trees->getGateModeParameters (Soft);
    EXPECT_EQ (soft.releaseMinMs, 20.0f);
    EXPECT_EQ (soft.maxDepthDb, -14.0f);
    EXPECT_EQ (soft.ratio, softDefaults.ratio);

    const auto hard = trees->getGateModeParameters (Hard);
    EXPECT_EQ (hard.holdTimeMs, 10.7f);
    EXPECT_EQ (hard.maxDepthDb, -38.5f);
    EXPECT_EQ (hard.ratio, 45.0f);

    // Building the trees and reading the modes must not ask for a reload. From here, one changed
    // key has to produce exactly one.
    EXPECT_EQ (gateReloads, 0);
    trees->gateDev.setProperty ("gHard_ratio", 30.0, nullptr);
    EXPECT_EQ (trees->getGateModeParameters (Hard).ratio, 30.0f);
    EXPECT_EQ (gateReloads, 1);

    // A key that has gone reads as its mode's default, not as zero.
    trees->gateDev.removeProperty ("gSoft_releaseMaxMs", nullptr);
    // Puts unusable text under the key and takes it away again, so the push finds neither a number
    // nor a leftover.
    trees->gateDev.setProperty ("gSoft_releaseMaxMs", "not a number", nullptr);
    trees->gateDev.removeProperty ("gSoft_releaseMaxMs", nullptr);
    // Called directly, so the check does not depend on whether removing a property triggers a copy
    // by itself. The expected 1000 is the soft mode's default; the hard mode's would be 500.
    trees->pushGateDevTreeToAtomics();
    EXPECT_EQ (trees->getGateModeParameters (Soft).releaseMaxMs, 1000.0f);
}

TEST_F (DevTreesTest, MissingConfirmationsMeansTwo)
{
    // Moves the tuner to 5 first. Without this, the expected 2 could simply be the value left over
    // from construction.
    trees->tunerDev.setProperty ("confirmations", 5, nullptr);
    trees->tunerDev.removeProperty ("confirmations", nullptr);
    trees->pushTunerDevTreeToAtomics();
    EXPECT_EQ (tuner.confirmationsNeeded, 2);
}

TEST_F (DevTreesTest, RoomReverbTakesTheCurveSetOfTheOutputWidth)
{
    struct Case { int outputs; float wetDb, wetSkew, dryDb, drySkew; };
    // Stereo has to come last, because the checks after the loop rely on that layout being active.
    // The wet values are the same in both sets, so it is the dry pair that tells them apart: -4.5
    // and 1.5 for mono, -6 and 1.72 for stereo.
    for (const auto& c : { Case { 1, 3.0f, 0.9f, -4.5f, 1.5f }, Case { 2, 3.0f, 0.9f, -6.0f, 1.72f } })
    {
        SCOPED_TRACE (c.outputs);
        outputs = c.outputs;
        // The trees ask for the channel count through the callback, so the field must be assigned
        // before this call.
        trees->refreshChannelLayout();
        EXPECT_EQ (trees->outputIsMono.load(), c.outputs == 1);
        EXPECT_FLOAT_EQ (trees->roomReverbState.wetEndpointDb.load(), c.wetDb);
        EXPECT_FLOAT_EQ (trees->roomReverbState.wetSkew.load(), c.wetSkew);
        EXPECT_FLOAT_EQ (trees->roomReverbState.dryEndpointDb.load(), c.dryDb);
        EXPECT_FLOAT_EQ (trees->roomReverbState.drySkew.load(), c.drySkew);
    }

    // Stereo now: a change of a mono key re-copies the stereo set, a stereo key lands at once.
    trees->roomReverbDev.setProperty ("dryEndpointDBMono", -20.0, nullptr);
    // The mono key did change in the tree, but its -20 must not reach the field while the output
    // is stereo.
    EXPECT_FLOAT_EQ (trees->roomReverbState.dryEndpointDb.load(), -6.0f);
    trees->roomReverbDev.setProperty ("dryEndpointDB", -9.0, nullptr);
    EXPECT_FLOAT_EQ (trees->roomReverbState.dryEndpointDb.load(), -9.0f);

    monoInput = false;
    // The input width is taken over by the same refresh as the output width, but lands in a flag
    // of its own.
    trees->refreshChannelLayout();
    EXPECT_FALSE (trees->roomReverbState.monoInput.load());
}

TEST_F (DevTreesTest, ParameterReactions)
{
    auto& pedal = parameter (PEDAL_ID);
    auto& reverbOn = parameter (REVERB_ON_ID);
    auto& size = parameter (REVERB_SIZE_ID);

    // Exactly half way counts as on.
    for (auto* p : { &pedal, &reverbOn })
    {
        // The parameter is put back to 0 after the reaction, which sends no notification. The
        // switches must still read as on below, since they follow the value handed to the
        // reaction.
        p->setValue (0.5f);
        trees->handleParameterValueChanged (p->getParameterIndex(), 0.5f);
        p->setValue (0.0f);
    }
    EXPECT_TRUE (trees->odPedalState.on.load());
    EXPECT_TRUE (trees->subbandReverbState.enabled.load());

    trees->handleParameterValueChanged (pedal.getParameterIndex(), 0.0f);
    EXPECT_FALSE (trees->odPedalState.on.load());

    // The parameter itself is not moved here, so 0.75 can only come from the argument. The NaN
    // that follows must leave it in place.
    trees->handleParameterValueChanged (size.getParameterIndex(), 0.75f);
    EXPECT_FLOAT_EQ (trees->sharedReverbSize.load(), 0.75f);
    trees->handleParameterValueChanged (size.getParameterIndex(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (trees->sharedReverbSize.load(), 0.75f);

    // Other parameters are not the trees' business.
    trees->handleParameterValueChanged (parameter (INTENSITY_ID).getParameterIndex(), 1.0f);
    // An index of -1 belongs to no parameter and has to be ignored like that of an unrelated one.
    trees->handleParameterValueChanged (-1, 1.0f);
    EXPECT_FLOAT_EQ (trees->sharedReverbSize.load(), 0.75f);
}

TEST_F (DevTreesTest, MixFollowsReverbLevelTimesMaxMixOnly)
{
    auto& level = parameter (REVERB_LEVEL_ID);
    // Brings the knob to its top, a normalised 1, so the mix equals the maximum and the expected
    // numbers can be read off directly.
    level.setValueNotifyingHost (level.convertTo0to1 (10.0f));
    trees->handleParameterValueChanged (level.getParameterIndex(), 1.0f);
    EXPECT_FLOAT_EQ (trees->subbandReverbState.mix.load(), 0.484f);

    // Changing the maximum recomputes the mix from the current knob position: 1 × 0.5 = 0.5.
    trees->subbandReverbDev.setProperty ("maxMix", 0.5, nullptr);
    EXPECT_FLOAT_EQ (trees->subbandReverbState.mix.load(), 0.5f);

    // "reverbKnobNorm" only triggers the recomputation; its value has no say.
    trees->subbandReverbDev.setProperty ("reverbKnobNorm", 0.0, nullptr);
    // If the property counted as the knob position, the mix would now be 0 × 0.5 = 0.
    EXPECT_FLOAT_EQ (trees->subbandReverbState.mix.load(), 0.5f);
    // On the calling thread the tree is written at once, without a call to applyPendingTreeWrites.
    EXPECT_DOUBLE_EQ ((double) trees->subbandReverbDev["mix"], 0.5);

    // A non-finite maximum is refused: the mix keeps its ceiling.
    trees->subbandReverbDev.setProperty ("maxMix", std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_FLOAT_EQ (trees->subbandMaxMix.load(), 0.5f);
}

// Host automation runs the reaction on the audio thread: the block changes at once, the tree
// only when the message thread writes the posted value.
TEST_F (DevTreesTest, MixFromAnotherThreadReachesTheTreeOnTheMessageThread)
{
    auto& level = parameter (REVERB_LEVEL_ID);
    // The mix at the default level, about 0.1436, is well away from the 0.484 expected later, so
    // an early write to the tree cannot go unnoticed.
    const auto before = (double) trees->subbandReverbDev["mix"];

    std::thread audio ([&] {
        level.setValue (1.0f);
        trees->handleParameterValueChanged (level.getParameterIndex(), 1.0f);
    });
    // Joining before the checks makes sure the reaction has finished and that nothing else touches
    // the trees while they are read.
    audio.join();

    EXPECT_FLOAT_EQ (trees->subbandReverbState.mix.load(), 0.484f);
    // ValueTree is not made for use from several threads, and writing it would run its listeners
    // on the audio thread. Until the posted value is applied, the tree must therefore hold the old
    // number.
    EXPECT_EQ ((double) trees->subbandReverbDev["mix"], before);

    // Called by hand in place of the message loop, which does not run during this test.
    trees->applyPendingTreeWrites();
    EXPECT_NEAR ((double) trees->subbandReverbDev["mix"], 0.484, 1.0e-6);
}
} // namespace
