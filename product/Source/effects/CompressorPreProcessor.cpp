/*
 * Compresses audio in place and blends the result with the untouched input. Settings arrive
 * through atomics in a shared state block, and the same block carries back the envelope, the gains
 * and the meter readings. Each slice keeps a dry copy, filters a side-chain copy, turns it into
 * one linked envelope and applies the resulting gain to the channels before make-up gain and the
 * wet mix. Preparation has to come first, because it sizes the buffers that processing indexes
 * directly. The caches of last-used settings spare recomputing coefficients while nothing changes.
 */
#include "effects/CompressorPreProcessor.h"

#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <cmath>

namespace TonewickGemel
{
namespace
{
// Lowest level reported: -120 dB corresponds to an amplitude of 0.000001.
constexpr float floorDB = -120.0f;
constexpr float readingHoldSeconds = 0.15f;


// Zero, negative and NaN levels fail the comparison and give the floor, so the logarithm only sees
// positive input. A level of 0.5 gives about -6 dB.
float levelToDB (float level) noexcept
{
    return level > 0.0f ? juce::jmax (20.0f * std::log10 (level), floorDB) : floorDB;
}

/** One-pole coefficient reaching 99 % of a step in timeMs. */
float detectorCoefficient (float timeMs, double sampleRate) noexcept
{
    // The constant is ln(100), the exponent that leaves 1 % of a step. For 10 ms at 48 kHz the
    // time is 480 samples, so the coefficient is 1 - exp(-4.60517 / 480), about 0.0096.
    return 1.0f - std::exp (-4.60517f / (timeMs * 0.001f * (float) sampleRate));
}

// An unchanged target leaves a running ramp alone, so this can be called on every block.
void setTargetIfMoved (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother, float target) noexcept
{
    if (! juce::approximatelyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}
} // namespace

// Keeps a reference to the state block, which must outlive this object. Both coefficient sets
// start as a second-order pass-through.
CompressorPreProcessor::CompressorPreProcessor (CompressorState& stateToUse)
    : state (stateToUse),
      hpCoefficients (new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)),
      bellCoefficients (new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    // The channels' filters share one coefficient object, so a single in-place update reaches them
    // all, while each filter keeps its own signal history.
    for (auto& filter : hpFilters)
        filter.coefficients = hpCoefficients;
    for (auto& filter : bellFilters)
        filter.coefficients = bellCoefficients;
}

CompressorPreProcessor::~CompressorPreProcessor() = default;

//==============================================================================
float CompressorPreProcessor::gainReductionDB (float levelDB, float thresholdDB, float kneeDB, float ratio) noexcept
{
    const auto overshoot = levelDB - thresholdDB;
    const auto knee = juce::jmax (kneeDB, 0.0f);
    const auto halfKnee = knee * 0.5f;
    // Share of the overshoot that is removed: a ratio of 4 gives 0.75. Ratios below 1 count as 1,
    // which gives a slope of 0 and no reduction, never expansion.
    const auto slope = 1.0f - 1.0f / juce::jmax (ratio, 1.0f);

    if (overshoot <= -halfKnee)
        return 0.0f;
    // Above the knee the reduction is linear: 10 dB over the threshold at ratio 4 gives 7.5 dB.
    if (overshoot >= halfKnee)
        return slope * overshoot;

    // Inside the knee (never reached with a zero knee: one of the two tests above holds).
    const auto intoKnee = overshoot + halfKnee;
    // The quadratic meets both neighbours without a jump. With a 6 dB knee and ratio 4 it gives 0
    // at 3 dB below the threshold, 0.5625 dB at the threshold, and 2.25 dB at 3 dB above, which
    // equals 0.75 * 3.
    return slope * intoKnee * intoKnee / (2.0f * knee);
}

float CompressorPreProcessor::wetShare (float rawAmpGain, float minKnobMix, float maxKnobMix, bool pedalOn) noexcept
{
    const auto knob = dsputils::clampShare ((rawAmpGain - 1.0f) / 9.0f);
    const auto wet = dsputils::clampShare (minKnobMix + knob * (maxKnobMix - minKnobMix));
    return pedalOn ? wet * 0.5f : wet;
}

// Both pointers may be null: the gain then counts as 1, which selects the lower mix setting, and
// the pedal counts as off.
float CompressorPreProcessor::currentWetShare (float lo, float hi) const noexcept
{
    const auto rawAmpGain = state.ampGain != nullptr ? state.ampGain->load() : 1.0f;
    const auto pedalOn = state.pedalOn != nullptr && state.pedalOn->load();
    return wetShare (rawAmpGain, lo, hi, pedalOn);
}

//==============================================================================
void CompressorPreProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    // At least the detector's channel count, even for a narrower bus. Processing leaves buffer
    // channels beyond this number untouched.
    const auto channels = juce::jmax (detectorChannels, getTotalNumInputChannels(), getTotalNumOutputChannels());

    sampleRate = newSampleRate;
    preparedBlockSize = blockSize;
    mixerChannels = channels;
    state.sampleRate.store ((float) sampleRate);

    follower.prepare (blockSize, detectorChannels);
    for (auto& detector : amplitudeDetectors)
        detector.prepare (sampleRate);

    // Smoothers first: the mixer starts at the wet share they give, so playback does not begin
    // with a ramp from the mixer's default.
    const auto ramp = [this] (double seconds) { return (int) std::floor (seconds * sampleRate); };
    // Setting the ramp lengths comes before setting the values. At 48 kHz, 0.05 s is 2400 steps
    // and the make-up's 0.02 s is 960.
    thresholdSmoother.reset (ramp (0.05));
    kneeSmoother.reset (ramp (0.05));
    ratioSmoother.reset (ramp (0.05));
    minKnobMixSmoother.reset (ramp (0.05));
    maxKnobMixSmoother.reset (ramp (0.05));
    makeUpSmoother.reset (ramp (0.02));

    thresholdSmoother.setCurrentAndTargetValue (state.thresholdDB.load());
    kneeSmoother.setCurrentAndTargetValue (state.kneeDB.load());
    ratioSmoother.setCurrentAndTargetValue (state.ratio.load());
    makeUpSmoother.setCurrentAndTargetValue (kx::decibelGain (state.makeUpDB.load()));
    minKnobMixSmoother.setCurrentAndTargetValue (state.minKnobMix.load());
    maxKnobMixSmoother.setCurrentAndTargetValue (state.maxKnobMix.load());

    mixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    // Set before the mixer is prepared, since preparing it jumps its internal gains to their
    // current targets.
    mixer.setWetMixProportion (currentWetShare (minKnobMixSmoother.getTargetValue(), maxKnobMixSmoother.getTargetValue()));
    mixer.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });

    // Sized here so that the audio thread only writes by index; a slice must therefore not exceed
    // the prepared block size.
    state.envelope.assign ((size_t) blockSize, 0.0f);
    state.gain.assign ((size_t) blockSize, 1.0f);
    sideChain.setSize (detectorChannels, blockSize, false, false, true);
    sideChain.clear();

    // Sizes the filters' state for second-order coefficients; the first block computes the
    // real ones from the state block.
    resetFilterCache();
    // The cache was just emptied, so both designs are recomputed even if the settings are the same
    // as before: the sample rate may have changed.
    updateHpCoefficientsIfChanged();
    updateBellCoefficientsIfChanged();
    for (auto& filter : hpFilters)
        filter.reset();
    for (auto& filter : bellFilters)
        filter.reset();
    resetFilterCache();

    // Negative times differ from any real setting, so the next block recomputes both detector
    // coefficients at the new sample rate.
    lastAttackMs = -1.0f;
    lastReleaseMs = -1.0f;
    heldReductionDB = 0.0f;
    heldLevel = 0.0f;
    state.gainReductionDB.store (0.0f);
    state.levelDB.store (floorDB);
}

// Clears signal history only. Smoothers, coefficients and the held meter readings keep their
// values, so processing can call this in the middle of playback.
void CompressorPreProcessor::reset()
{
    for (auto& detector : amplitudeDetectors)
        detector.reset();
    follower.reset();
    for (auto& filter : hpFilters)
        filter.reset();
    for (auto& filter : bellFilters)
        filter.reset();
    mixer.reset();
}

void CompressorPreProcessor::resetFilterCache() noexcept
{
    // Values outside the usable ranges, so that the next comparison with real settings fails and
    // the coefficients are designed again.
    lastHpFreq = lastHpQ = -1.0f;
    lastBellFreq = lastBellQ = -1.0f;
    lastBellGainDB = -1.0e9f;
}

//==============================================================================
void CompressorPreProcessor::updateSmootherTargets() noexcept
{
    setTargetIfMoved (thresholdSmoother, state.thresholdDB.load());
    setTargetIfMoved (kneeSmoother, state.kneeDB.load());
    setTargetIfMoved (ratioSmoother, state.ratio.load());
    // Make-up is converted before smoothing, so its ramp is linear in gain and not in decibels.
    setTargetIfMoved (makeUpSmoother, kx::decibelGain (state.makeUpDB.load()));
    setTargetIfMoved (minKnobMixSmoother, state.minKnobMix.load());
    setTargetIfMoved (maxKnobMixSmoother, state.maxKnobMix.load());
}

void CompressorPreProcessor::updateDetectorTimes() noexcept
{
    const auto attackMs = state.attackMs.load();
    if (std::abs (attackMs - lastAttackMs) > 0.001f)
    {
        // Below 0.01 ms the attack is immediate: a coefficient of 1 completes the step in a single
        // sample.
        attackCoefficient = attackMs < 0.01f ? 1.0f : detectorCoefficient (attackMs, sampleRate);
        lastAttackMs = attackMs;
    }

    const auto releaseMs = state.releaseMs.load();
    if (std::abs (releaseMs - lastReleaseMs) > 0.001f)
    {
        // The lower limit keeps the division inside the coefficient formula away from zero.
        releaseCoefficient = detectorCoefficient (releaseMs > 0.01f ? releaseMs : 0.01f, sampleRate);
        lastReleaseMs = releaseMs;
    }

    follower.setCoefficients (attackCoefficient, releaseCoefficient);
}

namespace
{
// Settings from a saved tree can be anything: keep the filters stable and their state finite.
float sideChainFrequency (float setting, double sampleRate) noexcept
{
    // Written as a negated comparison so that NaN also ends up at 10 Hz.
    if (! (setting >= 10.0f))
        return 10.0f;
    // Stays below half the sample rate, where the filter design stops being valid: at 48 kHz the
    // limit is 21600 Hz.
    return juce::jmin (setting, (float) (0.45 * sampleRate));
}

float sideChainQ (float setting) noexcept
{
    // NaN fails the comparison too and becomes 0.1.
    return setting > 0.1f ? setting : 0.1f;
}
} // namespace

void CompressorPreProcessor::updateHpCoefficientsIfChanged() noexcept
{
    const auto frequency = state.scHpFreqHz.load();
    const auto q = state.scHpQ.load();
    if (frequency == lastHpFreq && q == lastHpQ)
        return;

    // The raw settings are remembered, not the limited ones, so an out-of-range setting is not
    // redesigned on every block.
    lastHpFreq = frequency;
    lastHpQ = q;

    // Assigned in place: the coefficient storage already exists, so nothing is allocated.
    *hpCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, sideChainFrequency (frequency, sampleRate), sideChainQ (q));
}

void CompressorPreProcessor::updateBellCoefficientsIfChanged() noexcept
{
    const auto frequency = state.scBellFreqHz.load();
    const auto q = state.scBellQ.load();
    const auto gainDB = state.scBellGainDB.load();
    if (frequency == lastBellFreq && q == lastBellQ && gainDB == lastBellGainDB)
        return;

    lastBellFreq = frequency;
    lastBellQ = q;
    lastBellGainDB = gainDB;

    // A gain factor of 0 (at or below -100 dB) divides by zero inside the peak filter's design,
    // an overflowing one makes the filter infinite: either would leave the detector's state NaN
    // for good. Hold the bell within +/-100 dB instead.
    const auto gain = juce::jlimit (1.0e-5f, 1.0e5f, kx::decibelGain (gainDB));
    *bellCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, sideChainFrequency (frequency, sampleRate), sideChainQ (q), gain);
}

//==============================================================================
void CompressorPreProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    // Leaves the buffer unchanged when there is nothing to process or the sample rate is not
    // positive; the negated test also catches NaN.
    if (numSamples < 1 || buffer.getNumChannels() < 1 || ! (sampleRate > 0.0))
        return;

    // Hosts may deliver more samples than announced, so the block is cut into pieces that fit the
    // prepared buffers.
    dsputils::forEachSlice (numSamples, preparedBlockSize, [&] (int start, int length) { processChunk (buffer, start, length); });
}

void CompressorPreProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), mixerChannels);
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels)
                                                      .getSubBlock ((size_t) startSample, (size_t) n);

    updateSmootherTargets();

    // The mix follows the gain knob once per block; the knob-mix ramps move on block by block.
    const auto lo = minKnobMixSmoother.getNextValue();
    const auto hi = maxKnobMixSmoother.getNextValue();
    mixer.setWetMixProportion (currentWetShare (lo, hi));
    // The dry copy has to be taken before the gain is applied, because the block is processed in
    // place.
    mixer.pushDrySamples (block);
    // One step was taken above, so skipping n - 1 advances these ramps by exactly the slice
    // length.
    minKnobMixSmoother.skip (n - 1);
    maxKnobMixSmoother.skip (n - 1);

    updateDetectorTimes();
    updateHpCoefficientsIfChanged();
    updateBellCoefficientsIfChanged();

    const auto detectors = juce::jmin (numChannels, detectorChannels);
    const float* sideChainChannels[detectorChannels] {};
    for (int ch = 0; ch < detectors; ++ch)
    {
        // The filters work on a copy taken before compression: they shape what the detector hears,
        // never the audible signal.
        sideChain.copyFrom (ch, 0, buffer, ch, startSample, n);
        auto sideBlock = juce::dsp::AudioBlock<float> (sideChain).getSingleChannelBlock ((size_t) ch).getSubBlock (0, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> context (sideBlock);
        hpFilters[(size_t) ch].process (context);
        bellFilters[(size_t) ch].process (context);

        // A filter state that took in a NaN keeps it: the detector would stay deaf for good.
        if (! dsputils::allFinite (sideChain.getReadPointer (ch), n))
        {
            hpFilters[(size_t) ch].reset();
            bellFilters[(size_t) ch].reset();
            sideChain.clear (ch, 0, n);
        }

        auto* amplitude = sideChain.getWritePointer (ch);
        amplitudeDetectors[(size_t) ch].processInPlace (amplitude, n);
        sideChainChannels[ch] = amplitude;
    }

    follower.analyzeBlock (sideChainChannels, detectors, n);
    const auto* envelope = follower.linkedEnvelope.data();

    auto* gains = state.gain.data();
    auto largestReduction = 0.0f;
    auto largestLevel = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // The three ramps advance once per sample, even during silence, which keeps them in step
        // with the audio.
        const auto threshold = thresholdSmoother.getNextValue();
        const auto knee = kneeSmoother.getNextValue();
        const auto ratio = ratioSmoother.getNextValue();

        const auto e = envelope[i];
        state.envelope[(size_t) i] = e;

        const auto reduction = gainReductionDB (levelToDB (e), threshold, knee, ratio);
        if (reduction <= 0.0f)
            gains[i] = 1.0f;  // below the knee: the common case, without the power
        else
            gains[i] = reduction < 100.0f ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;

        largestReduction = juce::jmax (largestReduction, reduction);
        largestLevel = juce::jmax (largestLevel, e);
    }

    // The same gains go to each processed channel, including those beyond the detector's, so the
    // balance between channels is kept.
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) ch), gains, n);

    // Make-up comes before the mix, so it raises only the wet part. The per-sample loop is needed
    // only during a ramp; otherwise one constant factor does.
    if (makeUpSmoother.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const auto makeUp = makeUpSmoother.getNextValue();
            for (int ch = 0; ch < numChannels; ++ch)
                block.getChannelPointer ((size_t) ch)[i] *= makeUp;
        }
    }
    else
    {
        block.multiplyBy (makeUpSmoother.getTargetValue());
    }

    // Completes the pair begun by pushing the dry samples, and must receive the same number of
    // samples.
    mixer.mixWetSamples (block);

    // A channel that went bad is silenced and the compressor starts afresh; the other plays on.
    auto wentBad = false;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (! dsputils::allFinite (block.getChannelPointer ((size_t) ch), n))
        {
            block.getSingleChannelBlock ((size_t) ch).clear();
            wentBad = true;
        }
    }
    if (wentBad)
        reset();

    // Scaling the decay by the slice length makes the meters fall equally fast at any block size.
    // For 480 samples at 48 kHz the factor is exp(-480 / 7200), about 0.935, so a held 8 dB reads
    // about 7.5 dB unless a larger peak replaces it.
    const auto decay = std::exp (-(float) n / (readingHoldSeconds * (float) sampleRate));
    heldReductionDB = juce::jmax (heldReductionDB * decay, largestReduction);
    heldLevel = juce::jmax (heldLevel * decay, largestLevel);
    state.gainReductionDB.store (heldReductionDB);
    // The level is held as an amplitude and converted only here, so its reading falls at a steady
    // rate in decibels.
    state.levelDB.store (levelToDB (heldLevel));
}
} // namespace TonewickGemel
