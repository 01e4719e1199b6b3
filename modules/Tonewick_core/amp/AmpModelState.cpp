/*
 * Precomputes two decibel curves as linear gains, then turns the smoothed conditioning value back
 * into a table position for each block or sample. prepare() leaves both gain buffers at 1, so
 * reset() has to follow it to put them and the smoother at the knob. After that,
 * processSmoothers() refreshes the buffers block by block, while settleAt() jumps them without
 * touching the equalisers.
 */
#include "Tonewick_core/amp/AmpModelState.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"
#include "dsp_utils/FiniteSignal.h"

#include <algorithm>
#include <cmath>

namespace
{
// The band number is a template argument, which is why voice() spells out five calls instead of
// looping.
template <size_t index>
void setBand (kx::MultibandEQ<5>& eq, const AmpModelState::EqBand& band, bool enabled)
{
    if (enabled)
        eq.setFilterState<index> ((kx::FilterType) band.type, band.frequency, band.q, band.gainDb);
    else
        eq.setFilterState<index> (kx::FilterType::bypass, 1000.0f, 0.707f, 0.0f);
}
} // namespace

AmpModelState::AmpModelState (const Params& newParams) : params (newParams)
{
    buildGainLuts();
}

float AmpModelState::shape (float u, float mid) noexcept
{
    const auto w = juce::jlimit (0.05f, 0.95f, mid);
    constexpr float lnHalf = -0.6931472f;

    if (w == 0.5f)
        return u;
    if (w > 0.5f)
        return std::pow (u, lnHalf / std::log (w));
    // Mirrored so that the exponent stays above 1 on this side too, which keeps the slope finite
    // at u = 0. With mid = 0.25 the exponent is ln 0.5 / ln 0.75, about 2.41, and u = 0.25 gives 1
    // - 0.75^2.41 = 0.5.
    return 1.0f - std::pow (1.0f - u, lnHalf / std::log (1.0f - w));
}

float AmpModelState::lookup (const float* table, float p) noexcept
{
    const auto x = dsputils::clampedOr (p, 0.0f, 1.0f, 0.0f) * (float) (tableSize - 1);
    const auto j = (int) x;
    // The last entry has no right-hand neighbour: after the drive half comes the first make-up
    // gain, and after the make-up half the array ends.
    if (j >= tableSize - 1)
        return table[tableSize - 1];
    return table[j] + (table[j + 1] - table[j]) * (x - (float) j);
}

void AmpModelState::buildGainLuts() noexcept
{
    const auto& p = params;
    // Kept away from 0 and 1 because both centre and 1 - centre are divisors below.
    const auto centre = juce::jlimit (0.05f, 0.95f, p.makeUpCenterPos);

    for (int i = 0; i < tableSize; ++i)
    {
        const auto k = juce::jlimit (0.0f, 1.0f, (float) i / (float) (tableSize - 1));
        const auto drive = p.driveMinDB + (p.driveMaxDB - p.driveMinDB) * shape (k, p.driveMid) + p.staticInTrimDB;

        float makeUp;
        // The two segments meet at makeUpCenterDB, as shape() ends at 1 in the lower one and
        // starts from 0 in the upper.
        if (k <= centre)
        {
            const auto u = juce::jlimit (0.0f, 1.0f, k / centre);
            makeUp = p.makeUpMinDB + (p.makeUpCenterDB - p.makeUpMinDB) * shape (u, p.makeUpLowMid);
        }
        else
        {
            const auto u = juce::jlimit (0.0f, 1.0f, (k - centre) / (1.0f - centre));
            makeUp = p.makeUpCenterDB + (p.makeUpMaxDB - p.makeUpCenterDB) * shape (u, p.makeUpHighMid);
        }

        gainLuts[(size_t) i] = kx::decibelGain (drive);
        gainLuts[(size_t) (tableSize + i)] = kx::decibelGain (makeUp + p.staticOutTrimDB);
    }
}

void AmpModelState::prepareSmoothers (double sampleRate, int blockSize, double rampSeconds, double settleSeconds)
{
    gainParam.prepare (sampleRate, blockSize, rampSeconds, settleSeconds);
    driveGains.assign ((size_t) juce::jmax (0, blockSize), 1.0f);
    makeUpGains.assign ((size_t) juce::jmax (0, blockSize), 1.0f);
    buildGainLuts();
}

void AmpModelState::voice (kx::MultibandEQ<5>& eq, const juce::dsp::ProcessSpec& spec, const EqBands& bands, bool enabled)
{
    // One equaliser per channel: each runs a single channel.
    eq.prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });
    setBand<0> (eq, bands[0], enabled);
    setBand<1> (eq, bands[1], enabled);
    setBand<2> (eq, bands[2], enabled);
    setBand<3> (eq, bands[3], enabled);
    setBand<4> (eq, bands[4], enabled);
}

void AmpModelState::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepareSmoothers (spec.sampleRate, (int) spec.maximumBlockSize, 0.05, 0.05);
    // These flags and the bands are taken from params only here, so a later change to params needs
    // another prepare().
    eqABypassed = ! params.eqAEnabled;
    eqBBypassed = ! params.eqBEnabled;

    for (auto& eq : eqAFilters)
        voice (eq, spec, params.eqA, params.eqAEnabled);
    for (auto& eq : eqBFilters)
        voice (eq, spec, params.eqB, params.eqBEnabled);
}

void AmpModelState::reset (float knob) noexcept
{
    gainParam.resetTo (conditioningForKnob (knob));

    const auto p = juce::jlimit (0.0f, 1.0f, knob);
    std::fill (driveGains.begin(), driveGains.end(), lookup (getDriveTable(), p));
    std::fill (makeUpGains.begin(), makeUpGains.end(), lookup (getMakeUpTable(), p));

    for (auto& eq : eqAFilters)
        eq.reset();
    for (auto& eq : eqBFilters)
        eq.reset();
}

void AmpModelState::settleAt (float knob) noexcept
{
    const auto target = conditioningForKnob (knob);

    // Being at rest is not enough to return early: the smoother may rest at an earlier knob
    // position and still has to jump.
    if (! gainParam.isMoving() && gainParam.rampTarget == target && gainParam.rampValue == target)
        return;

    gainParam.resetTo (target);

    const auto p = juce::jlimit (0.0f, 1.0f, knob);
    std::fill (driveGains.begin(), driveGains.end(), lookup (getDriveTable(), p));
    std::fill (makeUpGains.begin(), makeUpGains.end(), lookup (getMakeUpTable(), p));
}

void AmpModelState::processSmoothers (float knob, int numSamples) noexcept
{
    numSamples = juce::jlimit (0, (int) driveGains.size(), numSamples);
    gainParam.process (conditioningForKnob (knob), numSamples);

    const auto range = params.paramMax - params.paramMin;
    // When paramMin and paramMax coincide, the conditioning value cannot tell the knob position,
    // so the gains follow the raw knob. Otherwise, with a range of -1 to 1, a value of 0 gives p =
    // 0.5.
    const auto inverseRange = std::abs (range) > 1.0e-6f ? 1.0f / range : 0.0f;
    const auto* drive = getDriveTable();
    const auto* makeUp = getMakeUpTable();

    if (gainParam.isMoving())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto p = inverseRange != 0.0f ? (gainParam.values[(size_t) i] - params.paramMin) * inverseRange : knob;
            driveGains[(size_t) i] = lookup (drive, p);
            makeUpGains[(size_t) i] = lookup (makeUp, p);
        }
        return;
    }

    // At rest one lookup serves the whole block; an empty block uses the knob, so values[0] is not
    // read.
    const auto p = inverseRange != 0.0f && numSamples > 0 ? (gainParam.values[0] - params.paramMin) * inverseRange : knob;
    std::fill (driveGains.begin(), driveGains.begin() + numSamples, lookup (drive, p));
    std::fill (makeUpGains.begin(), makeUpGains.begin() + numSamples, lookup (makeUp, p));
}
