/*
 * Registers two sizes of amplifier model under separate ids, gives both the same gain curves and
 * picks between them by a flag that is read on each query.
 */
#include "amp/GemelConfig.h"

#include "BinaryData.h"

const juce::Identifier GemelConfig::gemelMainId { "gemelMainId" };
const juce::Identifier GemelConfig::gemelPerfId { "gemelPerfId" };

AmpModelState::Params GemelConfig::makeModelParams()
{
    AmpModelState::Params p;
    p.driveMinDB = 1.0f;
    // Drive moves by only 0.01 dB across its range, while make-up falls by 9.14 dB, from 6.4 to
    // -2.74.
    p.driveMaxDB = 1.01f;
    p.makeUpMinDB = 6.4f;
    p.makeUpMaxDB = -2.74f;
    p.staticInTrimDB = -1.26f;
    p.staticOutTrimDB = 7.84f;
    p.paramMin = 0.059f;
    p.paramMax = 0.929f;
    p.driveMid = 0.46f;
    p.makeUpCenterDB = -2.63f;
    p.makeUpCenterPos = 0.44f;
    p.makeUpLowMid = 0.45f;
    p.makeUpHighMid = 0.44f;
    p.eqAEnabled = false;

    // Every band starts bypassed, so that band 4, a 0.23 dB cut at 2847 Hz, is the only active
    // one.
    for (auto& band : p.eqB)
        band = { (int) kx::FilterType::bypass, 1000.0f, 0.0f, 0.707f };
    p.eqB[4] = { (int) kx::FilterType::peak, 2847.0f, -0.23f, 0.7071068f };
    p.eqBEnabled = true;
    return p;
}

GemelConfig::GemelConfig()
{
    // A missing resource stays a null pointer of size 0; registering it then fails with a
    // message instead of reading anything.
    addModel<KorvaneDigital::AmpModels::Lstm40> (gemelMainId, BinaryData::Sable64_hs40_json, BinaryData::Sable64_hs40_jsonSize);
    modelParams[gemelMainId] = makeModelParams();

    addModel<KorvaneDigital::AmpModels::Lstm32> (gemelPerfId, BinaryData::Sable64_perf32_json, BinaryData::Sable64_perf32_jsonSize);
    modelParams[gemelPerfId] = makeModelParams();

    clipperInDb = -1.0f;
    clipperOutDb = 0.0f;
}

juce::Identifier GemelConfig::getCurrentModelId() const
{
    // An atomic read, so another thread may flip the flag.
    return usePerformanceModel.load() ? gemelPerfId : gemelMainId;
}
