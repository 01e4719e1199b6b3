/*
 * Works out a gate's gain for each channel and sample from a fast and a slow envelope, which must
 * already hold the block's values when gains are computed. Two thresholds open and close the gate;
 * a closed gate can hold, then falls toward a floor at a speed set by how far the fast envelope
 * has dropped below the slow one. Gain, open flag and hold count carry over between blocks.
 * prepare sizes the tables and comes first; the linked or the unlinked method then fills gains and
 * ends in finishBlock.
 */
#include "Tonewick_core/gate/AdaptiveGate.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"

#include <cmath>

namespace
{
// The gate's levels reach further down than a module's: at or below -200 dB is silence.
constexpr float gateSilenceDb = -200.0f;

template <typename T>
T gainFromDb (T db) noexcept
{
    return (T) kx::decibelGain ((float) db, gateSilenceDb);
}
} // namespace

// The share of the distance to the target that is left after each sample; after the given time
// about 37% remains. For 0.01 s at 48000 Hz it is exp (-1 / 480), about 0.9979. seconds must be
// above 0, which the callers ensure with a lower limit.
template <typename SampleType>
SampleType AdaptiveGate<SampleType>::onePoleCoefficient (SampleType seconds) const noexcept
{
    return std::exp (SampleType (-1) / ((SampleType) sampleRate * seconds));
}

template <typename SampleType>
void AdaptiveGate<SampleType>::prepare (double fs, int newMaximumBlockSize, int newNumChannels)
{
    sampleRate = fs;
    maximumBlockSize = juce::jmax (0, newMaximumBlockSize);
    numChannels = juce::jmax (0, newNumChannels);

    for (auto* envelope : { &fastEnvelope, &slowEnvelope })
    {
        envelope->attackMs = 0;
        envelope->decayToZero = 0;
        envelope->holdMs = holdMs;
    }
    // The gap between these two releases steers the gate's own release: after a note stops, the
    // fast envelope drops away from the slow one.
    fastEnvelope.releaseMs = 30;
    slowEnvelope.releaseMs = 300;
    fastEnvelope.prepare (fs, maximumBlockSize, numChannels);
    slowEnvelope.prepare (fs, maximumBlockSize, numChannels);

    channelGains.assign ((size_t) numChannels, SampleType (0));
    channelOpen.assign ((size_t) numChannels, false);
    channelHold.assign ((size_t) numChannels, 0);
    blockStartGains.assign ((size_t) numChannels, SampleType (0));
    gains.assign ((size_t) numChannels, std::vector<SampleType> ((size_t) maximumBlockSize, SampleType (0)));

    holdSamples = (int) (holdMs * (SampleType) 0.001 * (SampleType) fs);
    resumeFadeSamples = juce::jmax (1, (int) (resumeFadeMs * (SampleType) 0.001 * (SampleType) fs));
    setAttackMs (attackMs);

    // Release coefficients depend on the rate: keep a loaded mode's times valid at a new rate.
    if (holdEnabled)
    {
        releaseMinCoefficient = onePoleCoefficient (juce::jmax (releaseMinMs * (SampleType) 0.001, (SampleType) 1.0e-6));
        releaseMaxCoefficient = onePoleCoefficient (juce::jmax (releaseMaxMs * (SampleType) 0.001, (SampleType) 1.0e-6));
    }

    reset();
}

template <typename SampleType>
void AdaptiveGate<SampleType>::reset() noexcept
{
    fastEnvelope.reset();
    slowEnvelope.reset();

    // Start closed at the floor: soft playing is lowered to the mode's depth, not muted, until
    // the first note opens the gate. Before any mode is loaded the floor is 0.
    std::fill (channelGains.begin(), channelGains.end(), depthGain);
    std::fill (channelOpen.begin(), channelOpen.end(), false);
    std::fill (channelHold.begin(), channelHold.end(), 0);
    for (auto& channel : gains)
        std::fill (channel.begin(), channel.end(), depthGain);

    depthRaised = false;
    depthLowered = false;
    resumePending = false;
    resumeFadeRemaining = 0;
    isActive = true;
}

// For a restart where the output was last at gain 1. The old channel states are left alone here,
// since resumePending makes the next non-empty block replace them.
template <typename SampleType>
void AdaptiveGate<SampleType>::resumeFromUnity() noexcept
{
    // The envelopes rise at once (no attack), so a sounding note is seen on its first sample;
    // the channels' states are set from it when the next gains are computed.
    fastEnvelope.reset();
    slowEnvelope.reset();
    depthRaised = false;
    depthLowered = false;
    resumePending = true;
    resumeFadeRemaining = resumeFadeSamples;
    isActive = true;
}

// Downward expansion: each dB below the reference becomes ratio dB. With ratio 2, a reference of
// -50 dB and a level of -60 dB the gain is -10 dB, giving -70 dB out. The result stays between the
// floor and 1, so levels above the reference are not boosted.
template <typename SampleType>
SampleType AdaptiveGate<SampleType>::closedGainAt (SampleType level) const noexcept
{
    if (ratio <= 1)
        return depthGain;

    constexpr auto tiny = (SampleType) 1.0e-12;
    const auto levelDb = SampleType (20) * std::log10 (juce::jmax (level, tiny));
    const auto reference = ratioThresholdIndex == 0 ? openThreshold : closeThreshold;
    const auto referenceDb = SampleType (20) * std::log10 (juce::jmax (reference, tiny));
    const auto gainDb = (levelDb - referenceDb) * ratio + referenceDb - levelDb;
    return juce::jmin (juce::jmax (gainFromDb (gainDb), depthGain), SampleType (1));
}

template <typename SampleType>
void AdaptiveGate<SampleType>::startWhereTheGateWouldBe (ChannelState& state, SampleType fast) const noexcept
{
    // Between the two thresholds a note that is already passing counts as open.
    state.open = fast >= closeThreshold;
    state.gain = state.open ? SampleType (1) : closedGainAt (fast);
    state.hold = state.open ? holdSamples : 0;
}

// Blends the finished gains in from 1 over resumeFadeSamples, across blocks if needed. With a fade
// of 4 and gains of 0.5 the output is 0.875, 0.75, 0.625, 0.5. Only the output table changes;
// channelGains keeps the unblended gain.
template <typename SampleType>
void AdaptiveGate<SampleType>::fadeInFromUnity (int channelCount, int numSamples) noexcept
{
    if (resumeFadeRemaining <= 0)
        return;

    const auto length = (SampleType) juce::jmax (1, resumeFadeSamples);
    const auto done = resumeFadeSamples - resumeFadeRemaining;
    const auto n = juce::jmin (numSamples, resumeFadeRemaining);

    for (int c = 0; c < channelCount; ++c)
    {
        auto& out = gains[(size_t) c];
        for (int i = 0; i < n; ++i)
        {
            const auto w = (SampleType) (done + i + 1) / length;
            out[(size_t) i] = SampleType (1) + (out[(size_t) i] - SampleType (1)) * w;
        }
    }

    resumeFadeRemaining -= n;
}

// Depends on sampleRate, so prepare calls it again with the stored time. Times under 0.1 ms count
// as 0.1 ms.
template <typename SampleType>
void AdaptiveGate<SampleType>::setAttackMs (SampleType ms) noexcept
{
    attackMs = ms;
    attackCoefficient = onePoleCoefficient (juce::jmax (attackMs * (SampleType) 0.001, (SampleType) 1.0e-4));
}

// The given value is the closing threshold; the opening one lies thresholdOffsetDb from it. With
// an offset above 0, a level between the two leaves the gate as it is, which prevents chatter.
template <typename SampleType>
void AdaptiveGate<SampleType>::setThresholdDb (SampleType thresholdDb) noexcept
{
    openThreshold = gainFromDb (thresholdDb + thresholdOffsetDb);
    closeThreshold = gainFromDb (thresholdDb);
}

template <typename SampleType>
void AdaptiveGate<SampleType>::setModeParameters (const GateModeParameters& p) noexcept
{
    releaseMinMs = (SampleType) p.releaseMinMs;
    releaseMaxMs = (SampleType) p.releaseMaxMs;
    releaseMinCoefficient = onePoleCoefficient (juce::jmax (releaseMinMs * (SampleType) 0.001, (SampleType) 1.0e-6));
    releaseMaxCoefficient = onePoleCoefficient (juce::jmax (releaseMaxMs * (SampleType) 0.001, (SampleType) 1.0e-6));

    releaseMinDiffDb = (SampleType) p.releaseMinDiffDb;
    releaseMaxDiffDb = (SampleType) p.releaseMaxDiffDb;
    releaseMinDiffGain = gainFromDb (releaseMinDiffDb);
    releaseMaxDiffGain = gainFromDb (releaseMaxDiffDb);

    ratio = juce::jmax ((SampleType) p.ratio, SampleType (1));
    maxDepthDb = juce::jmin ((SampleType) p.maxDepthDb, SampleType (0));
    const auto newFloor = gainFromDb (maxDepthDb);
    // The current gains are not moved here. The flags let closed channels on the old side of the
    // floor glide to the new one, and stay set until finishBlock clears them; the small margin
    // ignores rounding.
    if (newFloor > depthGain + (SampleType) 1.0e-9)
        depthRaised = true;
    if (depthGain > newFloor + (SampleType) 1.0e-9)
        depthLowered = true;
    depthGain = newFloor;

    holdMs = juce::jmax ((SampleType) p.holdTimeMs, SampleType (0));
    // Also tells prepare that release times have been loaded and need recalculating at a new rate.
    holdEnabled = true;
    holdSamples = (int) ((SampleType) sampleRate * holdMs * (SampleType) 0.001);
    for (auto* envelope : { &fastEnvelope, &slowEnvelope })
    {
        envelope->holdMs = holdMs;
        envelope->holdSamples = holdSamples;
    }
}

// Maps slow / fast onto the release speed: a small ratio gives the maximum release, a large one
// the minimum. With limits of 1 and 3, a ratio of 2 gives the midpoint of the two coefficients. It
// blends coefficients and not times.
template <typename SampleType>
SampleType AdaptiveGate<SampleType>::releaseCoefficientFor (SampleType envelopeRatio) const noexcept
{
    const auto span = releaseMaxDiffGain - releaseMinDiffGain;

    // Equal differences (possible from saved settings) make the slide a step at that point.
    SampleType position;
    if (std::abs (span) < (SampleType) 1.0e-9)
        position = envelopeRatio >= releaseMaxDiffGain ? SampleType (1) : SampleType (0);
    else
        position = juce::jlimit (SampleType (0), SampleType (1), (envelopeRatio - releaseMinDiffGain) / span);

    return releaseMaxCoefficient + (releaseMinCoefficient - releaseMaxCoefficient) * position;
}

// Advances one state by one sample: update the open flag, choose a target, choose a speed, take
// one step. Both compute methods share it by passing in their own state.
template <typename SampleType>
SampleType AdaptiveGate<SampleType>::computeSample (ChannelState& state, SampleType fast, SampleType slow,
                                                    FloorCrossings& crossings) const noexcept
{
    constexpr auto tiny = (SampleType) 1.0e-12;
    const auto v = juce::jmax (fast, tiny);
    const auto s = juce::jmax (slow, tiny);
    auto d = state.gain;

    const auto envelopeRatio = juce::jmax (s / v, SampleType (1));

    if (state.open && v < closeThreshold)
        state.open = false;
    if (! state.open && v > openThreshold)
        state.open = true;

    SampleType target;
    bool holding = false;
    const bool closedProcessing = ! state.open;

    if (state.open)
    {
        // Reloaded on each open sample, so the count starts to run down at the first closed one.
        if (holdEnabled)
            state.hold = holdSamples;
        target = 1;
    }
    else if (holdEnabled && state.hold > 0)
    {
        --state.hold;
        // A target equal to the current gain makes the step below zero, which freezes the gain
        // even in mid-attack.
        target = d;
        holding = true;
    }
    else if (ratio <= 1)
    {
        target = depthGain;
    }
    else
    {
        target = closedGainAt (v);

        if (! closedGainMayRise)
        {
            // After the floor went up, a closed gain under it may climb; otherwise the min below
            // would keep it there until the gate opened.
            if (depthRaised && depthGain > d)
                target = juce::jmax (depthGain, target);
            else
                target = juce::jmin (target, d); // while closed the gain only falls
        }
    }

    SampleType coefficient;
    if (target > d && ! holding)
    {
        coefficient = attackCoefficient;
    }
    else
    {
        coefficient = releaseCoefficientFor (envelopeRatio);
        // A lowered floor is approached with the minimum release time, whatever the envelopes say.
        if (closedProcessing && depthLowered && d > depthGain)
            coefficient = releaseMinCoefficient;
    }

    d += (SampleType (1) - coefficient) * (target - d);
    state.gain = d;

    if (closedProcessing)
    {
        crossings.below = crossings.below || d < depthGain;
        crossings.above = crossings.above || d > depthGain;
    }

    return d;
}

template <typename SampleType>
void AdaptiveGate<SampleType>::finishBlock (int channelCount, const std::vector<SampleType>& startGains,
                                            const FloorCrossings& crossings) noexcept
{
    // Inactive means that the channels are all open, started and ended the block at or above
    // activeGainLimit, and have no resume fade left. The start gain matters because a block can
    // end near 1 after rising from far below.
    bool active = false;
    for (int c = 0; c < channelCount; ++c)
        active = active || ! channelOpen[(size_t) c] || channelGains[(size_t) c] < activeGainLimit
                 || startGains[(size_t) c] < activeGainLimit;
    isActive = active || resumeFadeRemaining > 0;

    if (depthRaised && ! crossings.below)
        depthRaised = false;
    if (depthLowered && ! crossings.above)
        depthLowered = false;
}

// One state, taken from channel 0 and driven by the linked envelope, gives the channels the same
// gain and so keeps the stereo image. Returns how many samples got gains, which can be fewer than
// asked for.
template <typename SampleType>
int AdaptiveGate<SampleType>::computeGainsLinkedStereo (int channelCount, int numSamples) noexcept
{
    const auto k = juce::jmin (channelCount, numChannels);
    if (k <= 0)
        return 0;

    const auto n = juce::jlimit (0, maximumBlockSize, numSamples);
    ChannelState state { channelGains[0], channelOpen[0], channelHold[0] };
    if (resumePending && n > 0)
        startWhereTheGateWouldBe (state, fastEnvelope.linkedEnvelope[0]);
    // An empty block has no envelope value to start from, so the request is kept for the next one.
    resumePending = resumePending && n == 0;
    FloorCrossings crossings;
    const auto startGain = state.gain;

    for (int i = 0; i < n; ++i)
    {
        const auto g = computeSample (state, fastEnvelope.linkedEnvelope[(size_t) i], slowEnvelope.linkedEnvelope[(size_t) i], crossings);
        for (int c = 0; c < k; ++c)
            gains[(size_t) c][(size_t) i] = g;
    }

    // Covers all prepared channels, not just k, so that a change to unlinked gating or to more
    // channels carries on from the same state.
    for (int c = 0; c < numChannels; ++c)
    {
        channelGains[(size_t) c] = state.gain;
        channelOpen[(size_t) c] = state.open;
        channelHold[(size_t) c] = state.hold;
        blockStartGains[(size_t) c] = startGain;
    }

    fadeInFromUnity (k, n);
    finishBlock (k, blockStartGains, crossings);
    return n;
}

// Gates each channel by its own envelopes and state. The crossings are shared, so a floor-change
// flag is dropped only when no channel needs it any more.
template <typename SampleType>
int AdaptiveGate<SampleType>::computeGainsUnlinkedStereo (int channelCount, int numSamples) noexcept
{
    const auto k = juce::jmin (channelCount, numChannels);
    if (k <= 0)
        return 0;

    const auto n = juce::jlimit (0, maximumBlockSize, numSamples);
    FloorCrossings crossings;

    for (int c = 0; c < k; ++c)
    {
        const auto& fast = fastEnvelope.channelEnvelopes[(size_t) c];
        ChannelState state { channelGains[(size_t) c], channelOpen[(size_t) c], channelHold[(size_t) c] };
        if (resumePending && n > 0)
            startWhereTheGateWouldBe (state, fast[0]);
        blockStartGains[(size_t) c] = state.gain;

        const auto& slow = slowEnvelope.channelEnvelopes[(size_t) c];
        auto& out = gains[(size_t) c];

        for (int i = 0; i < n; ++i)
            out[(size_t) i] = computeSample (state, fast[(size_t) i], slow[(size_t) i], crossings);

        channelGains[(size_t) c] = state.gain;
        channelOpen[(size_t) c] = state.open;
        channelHold[(size_t) c] = state.hold;
    }

    // Cleared after the loop, because each channel takes its start from its own envelope.
    resumePending = resumePending && n == 0;
    fadeInFromUnity (k, n);
    finishBlock (k, blockStartGains, crossings);
    return n;
}

// The member templates are defined in this source file, so another sample type needs its own line
// here.
template class AdaptiveGate<float>;
