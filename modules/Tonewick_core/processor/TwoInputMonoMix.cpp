/*
 * Mixes two input blocks into one, with one gain per input. Each process() call first updates both
 * silence counters, then derives target gains from the two presence flags, and last mixes sample
 * by sample during a ramp or with constant gains. prepare() has to run first, since it turns the
 * two times into sample counts.
 */
#include "Tonewick_core/processor/TwoInputMonoMix.h"

#include <algorithm>
#include <cmath>

// 10^-0.3 is about 0.501, so two equal samples of 0.5 mix to about 0.501 instead of 1.0.
const float TwoInputMonoMix::sumGain = std::pow (10.0f, -0.3f);

void TwoInputMonoMix::prepare (double sampleRate)
{
    // At 48000 Hz this gives 19200 samples; the lower bound of 1 keeps the threshold positive at
    // any rate.
    absentAfterSamples = std::max ((juce::int64) 1, (juce::int64) std::ceil (sampleRate * absentAfterSeconds));

    for (auto& gain : gains)
        gain.reset (sampleRate, rampSeconds);

    reset();
}

void TwoInputMonoMix::reset() noexcept
{
    for (auto& input : inputs)
        input = { absentAfterSamples, false };

    decided = false;
}

void TwoInputMonoMix::updatePresence (Input& input, const float* samples, int numSamples) noexcept
{
    const auto silent = std::all_of (samples, samples + numSamples, [] (float x) { return x == 0.0f; });

    if (! silent)
    {
        input.silentSamples = 0;
        input.present = true;
        return;
    }

    // Whole blocks are counted: at 48000 Hz with blocks of 512, the 38th silent block in a row
    // reaches 19200. The cap stops the counter growing during long silence.
    input.silentSamples = std::min (input.silentSamples + numSamples, absentAfterSamples);

    if (input.silentSamples >= absentAfterSamples)
        input.present = false;
}

void TwoInputMonoMix::process (const float* in0, const float* in1, float* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    updatePresence (inputs[0], in0, numSamples);
    updatePresence (inputs[1], in1, numSamples);

    // One input present plays alone, two are summed. With neither (a pause in the playing) the
    // choice stays: the next note then starts at the gain the last one had.
    const auto alone = inputs[0].present != inputs[1].present;
    const auto neither = ! inputs[0].present && ! inputs[1].present;
    const float targets[2] = { alone ? (inputs[0].present ? 1.0f : 0.0f) : sumGain,
                               alone ? (inputs[1].present ? 1.0f : 0.0f) : sumGain };

    for (size_t i = 0; i < 2; ++i)
    {
        // The first block after a reset takes its gains without a ramp, so there is no fade from
        // old values.
        if (! decided)
            gains[i].setCurrentAndTargetValue (targets[i]);
        else if (! neither && targets[i] != gains[i].getTargetValue())
            gains[i].setTargetValue (targets[i]);
    }

    decided = true;

    if (gains[0].isSmoothing() || gains[1].isSmoothing())
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto g0 = gains[0].getNextValue(), g1 = gains[1].getNextValue();
            out[n] = g0 * in0[n] + g1 * in1[n];
        }
        return;
    }

    const auto g0 = gains[0].getTargetValue(), g1 = gains[1].getTargetValue();

    // Settled gains are 1 and 0, 0 and 1, or sumGain twice, so the last branch can apply g0 to
    // both inputs.
    if (g1 == 0.0f)
        juce::FloatVectorOperations::multiply (out, in0, g0, numSamples);
    else if (g0 == 0.0f)
        juce::FloatVectorOperations::multiply (out, in1, g1, numSamples);
    else
        for (int n = 0; n < numSamples; ++n)
            out[n] = g0 * (in0[n] + in1[n]);
}
