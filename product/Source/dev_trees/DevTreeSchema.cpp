/*
 * Holds the key tables of the developer trees: for each key its kind, its default and the range a
 * value may take. The same rows serve seeding, the check of a restored state and, for keys that a
 * module reads, the copy into its atomics, so a changed row acts on all of these. Tables that need
 * no input are built once and shared by reference, while the clipper and gate tables depend on an
 * argument and are returned by value. findKey leads from a tree property back to its row; gate
 * rows are also matched by position, which makes their order a contract.
 */
#include "dev_trees/DevTreeSchema.h"

#include "dev_trees/DevTreeKeys.h"

namespace TonewickGemel::DevTrees
{
namespace
{
constexpr auto integer = ValueKind::integer;
constexpr auto real = ValueKind::real;
constexpr auto flag = ValueKind::flag;

// Wide enough for any trim a developer would try, narrow enough to keep gains finite.
constexpr double trimDb = 48.0;
constexpr double maxFrequencyHz = 40000.0;
} // namespace

// Converts without clamping, so a row's default must lie inside its own range: seeding would
// otherwise write a number that the next load changes. The int cast drops a fraction, so integer
// rows need whole defaults.
juce::var KeySpec::defaultVar() const
{
    switch (kind)
    {
        case ValueKind::integer: return (int) defaultValue;
        case ValueKind::flag: return defaultValue != 0.0;
        case ValueKind::real: break;
    }
    return defaultValue;
}

// A row reads key, kind, default, minimum, maximum. A default with an f suffix is the nearest
// single-precision number widened to double: 0.67f is seeded as about 0.670000017, and dropping
// the suffix would change the stored value.
const KeySpecs& vibratoKeys()
{
    // Initialised once, on the first call, which C++ makes thread-safe. Later calls return the
    // same vector, so row pointers from findKey stay valid.
    static const KeySpecs keys {
        { kVibratoShapeId, integer, 1, 0, 3 },
        { kVibratoAsymId, real, -0.18f, -2, 2 },
        { kVibratoDepthCurveId, real, 0.48f, 0.01, 10 },
        { kVibratoSpeedSkewId, real, 0.78f, 0.01, 10 },
        { kVibratoMinKnobPreId, real, 0.67f, 0, 1 },
        { kVibratoMaxKnobPreId, real, 0.3f, 0, 1 },
        { kVibratoMinKnobPostId, real, 0.33f, 0, 1 },
        { kVibratoMaxKnobPostId, real, 0.7f, 0, 1 },
        { kVibratoMinKnobSaturationId, real, 0.175f, 0, 1 },
        { kVibratoMaxKnobSaturationId, real, 0.35f, 0, 1 },
    };
    return keys;
}

// Lower limits above 0 matter when a key is missing, because the copy step then reads 0 and clamps
// it: a lost kCompressorRatioId gives 1 and a lost kCompressorScHpQId gives 0.05.
const KeySpecs& compressorKeys()
{
    static const KeySpecs keys {
        { kCompressorAttackMsId, real, 43.3f, 0, 1000 },
        { kCompressorReleaseMsId, real, 10, 0.01, 5000 },
        { kCompressorThresholdDBId, real, -27, -100, 0 },
        { kCompressorKneeDBId, real, 47.6f, 0, 100 },
        { kCompressorRatioId, real, 4.44f, 1, 100 },
        { kCompressorScHpFreqHzId, real, 43, 10, 20000 },
        { kCompressorScHpQId, real, 0.29f, 0.05, 20 },
        { kCompressorScBellFreqHzId, real, 2642, 10, 20000 },
        { kCompressorScBellQId, real, 0.29f, 0.05, 20 },
        { kCompressorScBellGainDBId, real, 3.8f, -24, 24 },
        { kCompressorMixId, real, 0.84f, 0, 1 },
        { kCompressorMinKnobMixId, real, 1, 0, 1 },
        { kCompressorMaxKnobMixId, real, 0.7f, 0, 1 },
        { kCompressorMakeUpDBId, real, 0.1f, -trimDb, trimDb },
    };
    return keys;
}

const KeySpecs& subbandReverbKeys()
{
    static const KeySpecs keys {
        { kSubbandReverbEnabledId, flag, 1, 0, 1 },
        { kSubbandReverbMixId, real, 0.242f, 0, 1 },
        { kSubbandReverbSpringId, real, 0.812f, 0, 1 },
        { kSubbandReverbRt20Id, real, 1, 0.01, 60 },
        { kSubbandReverbPeriodMsId, real, 35, 1, 250 },
        { kSubbandReverbDiffusionId, real, 0.25, 0, 2 },
        { kSubbandReverbCountId, integer, 800, 0, 2000 },
        { kSubbandReverbEqHpFreqHzId, real, 19, 0, 20000 },
        { kSubbandReverbEqHpQId, real, 0.707f, 0.1, 20 },
        { kSubbandReverbEqPeakFreqHzId, real, 1000, 20, maxFrequencyHz },
        { kSubbandReverbEqPeakQId, real, 0.707f, 0.1, 20 },
        { kSubbandReverbEqPeakGainDBId, real, 0, -24, 24 },
        { kSubbandReverbEqLpFreqHzId, real, 21000, 20, maxFrequencyHz },
        { kSubbandReverbEqLpQId, real, 0.707f, 0.1, 20 },
        { kSubbandReverbSharedSizeId, real, 0.52f, 0, 1 },
        { kSubbandReverbRt20MinSecId, real, 0.26f, 0.01, 60 },
        { kSubbandReverbRt20MaxSecId, real, 0.78f, 0.01, 60 },
        { kSubbandReverbGainDbId, real, -6, -24, 24 },
        { kSubbandReverbPredelayMsId, real, 45.5, 0, 210 },
        { kSubbandReverbDrySkewId, real, 1.3f, 0.01, 10 },
        { kSubbandReverbReverbKnobNormId, real, 0.5, 0, 1 },
        { kSubbandReverbMaxMixId, real, 0.484f, 0, 1 },
    };
    return keys;
}

// A trim at the 48 dB limit is an amplitude gain of about 251, and at -48 dB of about 0.004.
const KeySpecs& odPedalKeys()
{
    static const KeySpecs keys {
        { kOdPedalInputDBId, real, -4.8f, -trimDb, trimDb },
        { kOdPedalOutputDBId, real, -1.6f, -trimDb, trimDb },
        { kOdPedalSubsonicHpfFreqHzId, real, 24, 1, 1000 },
        { kOdPedalSubsonicHpfEnabledId, flag, 1, 0, 1 },
    };
    return keys;
}

// Returned by value because the trim defaults come from the caller. They are not clamped here, so
// they must lie within 48 dB of 0.
KeySpecs clipperKeys (double inDbDefault, double outDbDefault)
{
    return {
        { kClipperEnabledId, flag, 1, 0, 1 },
        { kClipperInDbId, real, inDbDefault, -trimDb, trimDb },
        { kClipperOutDbId, real, outDbDefault, -trimDb, trimDb },
    };
}

// Endpoints and skews come twice, once for a mono output and once for any other. The tree holds
// both sets at the same time, and the channel layout decides which one is copied.
const KeySpecs& roomReverbKeys()
{
    static const KeySpecs keys {
        { kRoomReverbPreDelayMsId, real, 8.1f, 0, 50 },
        { kRoomReverbPolarityInvertId, flag, 0, 0, 1 },
        { kRoomReverbWetEndpointDBId, real, 3, -100, 24 },
        { kRoomReverbWetSkewId, real, 0.9f, 0.01, 10 },
        { kRoomReverbDryEndpointDBId, real, -6, -100, 24 },
        { kRoomReverbDrySkewId, real, 1.72f, 0.01, 10 },
        { kRoomReverbWetEndpointDBMonoId, real, 3, -100, 24 },
        { kRoomReverbWetSkewMonoId, real, 0.9f, 0.01, 10 },
        { kRoomReverbDryEndpointDBMonoId, real, -4.5, -100, 24 },
        { kRoomReverbDrySkewMonoId, real, 1.5, 0.01, 10 },
        { kRoomReverbCrossfeedPercentId, real, 95, 0, 200 },
        { kRoomReverbWetTrimDBId, real, 5.2f, -trimDb, trimDb },
    };
    return keys;
}

const KeySpecs& gainKeys()
{
    // Nothing is copied from these in this edition; the ranges only keep the tree finite.
    static const KeySpecs keys {
        { kGainDriveMinDBId, real, 1.0, -trimDb, trimDb },
        { kGainDriveMaxDBId, real, 1.01, -trimDb, trimDb },
        { kGainMakeUpMinDBId, real, 6.4, -trimDb, trimDb },
        { kGainMakeUpMaxDBId, real, -2.74, -trimDb, trimDb },
        { kGainMakeUpCenterDBId, real, -2.63, -trimDb, trimDb },
        { kGainStaticInTrimDBId, real, -1.26, -trimDb, trimDb },
        { kGainStaticOutTrimDBId, real, 7.84, -trimDb, trimDb },
        { kGainParamMinId, real, 0.059, 0, 1 },
        { kGainParamMaxId, real, 0.929, 0, 1 },
        { kGainDriveMidId, real, 0.46, 0, 1 },
        { kGainMakeUpCenterPosId, real, 0.44, 0, 1 },
        { kGainMakeUpLowMidId, real, 0.45, 0, 1 },
        { kGainMakeUpHighMidId, real, 0.44, 0, 1 },
    };
    return keys;
}

// These keys are spelled as literals, so code that looks one up by its own identifier has to use
// exactly the same text.
const KeySpecs& tunerKeys()
{
    static const KeySpecs keys {
        { "attackMs", real, 240, 0, 10000 },
        { "releaseMs", real, 692, 0, 10000 },
        { "idleMs", real, 217, 0, 10000 },
        // Below one confirmation the tuner would show every reading; above a few dozen, nothing.
        { "confirmations", integer, 2, 1, 64 },
    };
    return keys;
}

// The order is a contract: gateKeys pairs each identifier with a default and a range by index, so
// swapping two entries here would put, for example, the hold time's limits on the depth key.
std::array<juce::Identifier, 7> makeGateDevIds (GateMode mode)
{
    const juce::String prefix = mode == GateMode::Soft ? "gSoft_" : "gHard_";
    return { juce::Identifier (prefix + "releaseMinMs"), juce::Identifier (prefix + "releaseMaxMs"),
             juce::Identifier (prefix + "releaseMinDiffDb"), juce::Identifier (prefix + "releaseMaxDiffDb"),
             juce::Identifier (prefix + "holdTimeMs"), juce::Identifier (prefix + "maxDepthDb"),
             juce::Identifier (prefix + "ratio") };
}

// Filled by position in the struct's field order: for Hard, 10.7 is the hold time and -38.5 the
// maximum depth.
GateModeParameters gemelGateModeDefaults (GateMode mode)
{
    if (mode == GateMode::Soft)
        return { 20.0f, 1000.0f, 5.0f, 16.0f, 12.0f, -14.0f, 20.0f };
    return { 17.0f, 500.0f, 5.0f, 16.0f, 10.7f, -38.5f, 45.0f };
}

// Row i describes field i of GateModeParameters, and pushGateMode relies on that when it stores by
// index. The float defaults widen to double, so 10.7f is seeded as about 10.6999998.
KeySpecs gateKeys (GateMode mode)
{
    const auto ids = makeGateDevIds (mode);
    const auto d = gemelGateModeDefaults (mode);
    return {
        { ids[0], real, d.releaseMinMs, 0.1, 10000 },
        { ids[1], real, d.releaseMaxMs, 0.1, 10000 },
        { ids[2], real, d.releaseMinDiffDb, 0, 100 },
        { ids[3], real, d.releaseMaxDiffDb, 0, 100 },
        { ids[4], real, d.holdTimeMs, 0, 10000 },
        { ids[5], real, d.maxDepthDb, -200, 0 },
        { ids[6], real, d.ratio, 1, 1000 },
    };
}

// Searches from the front, so the first of two equal keys would win. The result points into specs
// and is valid only while that vector lives unchanged; do not pass a temporary and keep the
// pointer.
const KeySpec* findKey (const KeySpecs& specs, const juce::Identifier& key)
{
    for (const auto& spec : specs)
        if (spec.key == key)
            return &spec;
    return nullptr;
}
} // namespace TonewickGemel::DevTrees
