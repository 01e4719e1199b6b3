#pragma once

#include <array>
#include <vector>

/**
    A peak follower driven by a signal's amplitude (QuadratureMagnitude) instead of its
    rectified waveform, with the response a rectifying follower has over one period of a tone:
    while the envelope e is below the amplitude A it rises by attack times the mean of
    (|sin| A - e) where that is positive, and it decays towards zero by release times e for the
    share of the period where |sin| A is below it. A steady tone therefore settles where a
    rectifying follower settles on average (about 0.34 A at a 43 ms attack and a 10 ms release),
    and notes are gripped and let go as fast, but the envelope does not move with the waveform.

    An attack coefficient of 1 (instant) takes the amplitude at once. prepare() sizes
    everything; analyzeBlock() is real-time safe.
*/
class AmplitudePeakFollower
{
public:
    void prepare (int maximumBlockSize, int numChannels);
    void reset() noexcept;

    /** Per-sample coefficients (0..1], as EnvelopeFollower::coefficientFor gives them. */
    void setCoefficients (float attack, float release) noexcept;

    /** Follows up to the prepared block size of amplitude samples per channel; afterwards
        linkedEnvelope holds, per sample, the largest envelope over the channels. */
    void analyzeBlock (const float* const* amplitudes, int channelCount, int numSamples) noexcept;

    std::vector<float> linkedEnvelope;

private:
    static constexpr int tableSize = 512;

    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;
    std::vector<float> envelopes;
    // Over r = e / A in [0, 1]: the period's mean of (|sin| - r) where positive, and the share
    // of the period where |sin| < r.
    std::array<float, tableSize + 1> riseShare {}, fallShare {};
};
