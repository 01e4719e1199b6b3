/*
 * Turns the vibrato settings into two gain curves per block and applies the first of them. Each
 * chunk reads the settings into smoother targets, advances one phase accumulator sample by sample,
 * and maps the oscillator's value through a dip weight to a pre and a post gain. The curves live
 * in the shared state, so this module has to run before the one that reads the post curve.
 * prepareToPlay() must come first, because it sizes the curves and sets the rate the phase step
 * divides by.
 */
#include "effects/VibratoPreProcessor.h"

#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include <cmath>

namespace TonewickGemel
{
namespace
{
// Written so that NaN lands on the floor or on 0: a corrupt setting must not poison the
// oscillator or the curves for good.
float atLeast (float x, float floor) noexcept { return x > floor ? x : floor; }

float rawOr (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load() : fallback;
}

constexpr float lastPhase = 0.9999999f;
constexpr float centreKnob = 5.5f; // the raw value half way along a 1-to-10 knob

// Ramp lengths of the smoothers, in the order of SmootherIndex.
constexpr std::array<double, 11> rampSeconds { 0.05, 0.05, 0.05, 0.05, 0.02, 0.02, 0.02, 0.02, 0.05, 0.05, 0.01 };
} // namespace

VibratoPreProcessor::VibratoPreProcessor (VibratoState& stateToUse)
    : state (stateToUse)
{
    // A smoother added to the enum without a ramp length stops the build here instead of reading
    // past the table.
    static_assert (rampSeconds.size() == numSmoothers);
}

VibratoPreProcessor::~VibratoPreProcessor() = default;

//==============================================================================
float VibratoPreProcessor::knob01 (float rawValue) noexcept
{
    // Raw 1 maps to 0, 5.5 to 0.5 and 10 to 1.
    return dsputils::clampShare ((rawValue - 1.0f) / 9.0f);
}

float VibratoPreProcessor::speedHz (float rawSpeed, float speedSkew) noexcept
{
    // With a skew of 0.78 the exponent is about 1.28, so raw 5.5 gives 0.5^1.28 = 0.41 and about
    // 5.0 Hz, against 5.75 Hz when linear. The floor on the skew keeps the division away from
    // zero.
    return 1.5f + 8.5f * std::pow (knob01 (rawSpeed), 1.0f / atLeast (speedSkew, 0.01f));
}

float VibratoPreProcessor::oscillator (int shape, float p, float a) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    switch (shape)
    {
        case 0:
            return std::sin (twoPi * p);

        // With a = 0.66 the exponent is 2^0.66 = 1.58, so the sine crosses zero at p = 0.645
        // instead of 0.5.
        case 1:
            // Bends the phase so one half-cycle is longer than the other.
            return std::sin (twoPi * std::pow (p, std::exp2 (a)));

        case 2:
        {
            // The peak's position, 0.764 for a = 0.66. Limiting it to 0.1 to 0.9 keeps both
            // divisors below away from zero.
            const auto peak = juce::jlimit (0.1f, 0.9f, 0.4f * a + 0.5f);
            const auto rise = p < peak ? p / peak : 1.0f - (p - peak) / (1.0f - peak);
            return 2.0f * rise - 1.0f;
        }

        // Half a cosine per cycle, climbing from -1 to 1; a negative a runs it backwards. The
        // exponent starts at 0.5 for a = 0 and reaches 1, the plain cosine, at 1 or -1.
        case 3:
        {
            const auto q = a >= 0.0f ? p : 1.0f - p;
            return -std::cos (juce::MathConstants<float>::pi * std::pow (q, std::abs (a) * 0.5f + 0.5f));
        }

        default:
            return 0.0f;
    }
}

float VibratoPreProcessor::dipWeight (float oscillatorValue, float saturation) noexcept
{
    // At an oscillator value of 0 the base is 0.5: a saturation of 0.1 gives 0.5^2.1 = 0.23, and
    // 0.26 gives 0.5^3.86 = 0.07. The exponent never drops below 1.
    return std::pow (dsputils::clampShare (0.5f - 0.5f * oscillatorValue), atLeast (saturation, 0.0f) * 11.0f + 1.0f);
}

//==============================================================================
VibratoPreProcessor::Values VibratoPreProcessor::computeTargets() const noexcept
{
    const auto vibratoOn = state.vibratoOn;

    Values targets {};
    targets[intensityIndex] = state.intensity != nullptr ? knob01 (state.intensity->load()) : 0.0f;
    targets[speedIndex] = speedHz (rawOr (state.speed, centreKnob), state.speedSkew.load());
    targets[asymIndex] = state.asym.load();
    targets[depthCurveIndex] = state.depthCurve.load();
    targets[minPreIndex] = state.minKnobPre.load();
    targets[maxPreIndex] = state.maxKnobPre.load();
    targets[minPostIndex] = state.minKnobPost.load();
    targets[maxPostIndex] = state.maxKnobPost.load();
    targets[minSatIndex] = state.minKnobSaturation.load();
    targets[maxSatIndex] = state.maxKnobSaturation.load();
    targets[onIndex] = vibratoOn != nullptr && vibratoOn->load() >= 0.5f ? 1.0f : 0.0f;
    return targets;
}

bool VibratoPreProcessor::anySmoothing() const noexcept
{
    for (const auto& smoother : smoothers)
        if (smoother.isSmoothing())
            return true;
    return false;
}

void VibratoPreProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    state.preGainCurve.assign ((size_t) preparedBlockSize, 1.0f);
    state.postGainCurve.assign ((size_t) preparedBlockSize, 1.0f);

    phase = 0.0f;

    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].reset ((int) std::floor (rampSeconds[i] * sampleRate));

    // Has to follow the ramp lengths: it snaps the smoothers onto the current settings, so
    // playback starts there instead of ramping up from zero.
    resetSmoothers();
}

void VibratoPreProcessor::resetSmoothers()
{
    const auto targets = computeTargets();
    for (size_t i = 0; i < smoothers.size(); ++i)
        smoothers[i].setCurrentAndTargetValue (targets[i]);
}

//==============================================================================
void VibratoPreProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    // Written as a negation so that a NaN rate is turned away along with zero, before the phase
    // step divides by it.
    if (numSamples < 1 || ! (sampleRate > 0.0))
        return;

    // The graph never passes more than the prepared block; should a host do so anyway, the
    // curves (sized when prepared) are filled piece by piece rather than grown here.
    dsputils::forEachSlice (numSamples, preparedBlockSize, [&] (int start, int length) { processChunk (buffer, start, length); });
}

void VibratoPreProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    // Settings are read once per chunk; a knob moved during it starts its ramp at the next one.
    const auto targets = computeTargets();
    for (size_t i = 0; i < smoothers.size(); ++i)
        if (! juce::approximatelyEqual (targets[i], smoothers[i].getTargetValue()))
            smoothers[i].setTargetValue (targets[i]);

    const auto shape = state.shape.load();
    const auto gainKnob = state.ampGain != nullptr ? knob01 (state.ampGain->load()) : 0.0f;
    const auto rate = (float) sampleRate;

    auto* preCurve = state.preGainCurve.data();
    auto* postCurve = state.postGainCurve.data();

    const auto advancePhase = [this] (float speed, float fs) noexcept
    {
        // At 5 Hz and 48 kHz the step is about 0.000104, or 9600 samples a cycle. One subtraction
        // is enough to wrap as long as the speed stays below the sample rate.
        phase += speed / fs;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;

        if (! (phase >= 0.0f && phase < 1.0f)) // NaN or a wild speed: start the cycle again
            phase = 0.0f;
    };

    // What the settings make of one sample's dip; constant over a block once nothing ramps.
    struct Scale { float depth, preShare, postShare, saturation, asymmetry; };
    // Intensity 3.3 is 0.256 on the 0-to-1 scale, and 0.256^0.48 gives a depth of about 0.52. At
    // gain 4.5 (0.389) the default shares become 0.67 - 0.37 * 0.389 = 0.526 before the amp and
    // 0.474 after it.
    const auto scaleFor = [gainKnob] (const Values& v) noexcept
    {
        const auto between = [gainKnob] (float lo, float hi) { return dsputils::clampShare (lo + (hi - lo) * gainKnob); };
        return Scale { v[onIndex] * std::pow (atLeast (v[intensityIndex], 0.0f), atLeast (v[depthCurveIndex], 0.01f)),
                       between (v[minPreIndex], v[maxPreIndex]),
                       between (v[minPostIndex], v[maxPostIndex]),
                       between (v[minSatIndex], v[maxSatIndex]),
                       juce::jlimit (-2.0f, 2.0f, v[asymIndex]) };
    };

    // At the bottom of a dip, a depth of 0.52 with those shares gives gains of about 0.73 and
    // 0.75. Uses the phase as it stands, so advancePhase has to run first for each sample.
    const auto curvesFor = [shape, this] (const Scale& scale, float& pre, float& post) noexcept
    {
        const auto o = oscillator (shape, juce::jlimit (0.0f, lastPhase, phase), scale.asymmetry);
        const auto depthAtDip = scale.depth * dipWeight (o, scale.saturation);
        pre = 1.0f - depthAtDip * scale.preShare;
        post = 1.0f - depthAtDip * scale.postShare;
    };

    // While anything ramps, all the smoothers step together and the powers are worked out for
    // every sample; once settled, they are worked out once per chunk.
    if (anySmoothing())
    {
        Values v {};
        for (int i = 0; i < n; ++i)
        {
            for (size_t s = 0; s < smoothers.size(); ++s)
                v[s] = smoothers[s].getNextValue();

            advancePhase (v[speedIndex], rate);
            curvesFor (scaleFor (v), preCurve[i], postCurve[i]);
        }
    }
    else
    {
        Values v {};
        for (size_t s = 0; s < smoothers.size(); ++s)
            v[s] = smoothers[s].getTargetValue();

        // The exact comparison holds because the target is only ever set to 0 or 1.
        if (v[onIndex] == 0.0f)
        {
            // Off and settled: the oscillator runs on, the curves are exactly 1.
            for (int i = 0; i < n; ++i)
                advancePhase (v[speedIndex], rate);

            // The post curve must be overwritten as well, or the second half would apply the gains
            // of an earlier block.
            std::fill (preCurve, preCurve + n, 1.0f);
            std::fill (postCurve, postCurve + n, 1.0f);
            return;
        }

        const auto scale = scaleFor (v);
        for (int i = 0; i < n; ++i)
        {
            advancePhase (v[speedIndex], rate);
            curvesFor (scale, preCurve[i], postCurve[i]);
        }
    }

    // The curves are filled from index 0 for each chunk, while the audio starts at startSample.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch, startSample), preCurve, n);
}
} // namespace TonewickGemel
