#pragma once

#include "KX_dsp_modules/envelope/EnvelopeFollower.h"
#include "Tonewick_core/gate/GateModeParameters.h"

#include <cstdint>
#include <vector>

/**
    Noise gate with hysteresis, hold and an adaptive release.

    The gate opens when the fast envelope rises above openThreshold and closes when it falls
    below closeThreshold (thresholdOffsetDb lower). Once closed it holds the gain for holdMs,
    then works as a downward expander (ratio below the reference threshold, never below the
    depth floor). The release time slides between releaseMaxMs and releaseMinMs with how far the
    fast envelope has dropped below the slow one, so a sharp stop is cut quickly while a slow
    decay is left to ring.

    Per block the owner lets fastEnvelope and slowEnvelope analyse the input, then calls one of
    the compute functions and, while isActive, multiplies the input by gains.
*/
template <typename SampleType>
class AdaptiveGate
{
public:
    static constexpr SampleType activeGainLimit = (SampleType) 0.9999;

    void prepare (double fs, int newMaximumBlockSize, int newNumChannels);

    /** Every channel closed, at the gain floor of the loaded mode (0 until a mode is loaded). */
    void reset() noexcept;

    /** Takes over a signal that has been passing at unity while the gate was switched off. The
        envelopes start again from the coming input, each channel starts where the gate would be
        for it (open at unity while a note sounds, at its closed gain otherwise), and the gains
        fade from unity to the gate's own over resumeFadeMs, so switching the gate on mid-note
        neither dips the note nor steps the level. */
    void resumeFromUnity() noexcept;

    static constexpr SampleType resumeFadeMs = 10;

    /** Loads a mode: release range, release sensitivity, hold, depth floor and ratio. */
    void setModeParameters (const GateModeParameters& parameters) noexcept;

    /** Derives the open and close thresholds from the closing threshold in dB. */
    void setThresholdDb (SampleType thresholdDb) noexcept;

    /** Sets the opening time and its coefficient for the prepared rate. */
    void setAttackMs (SampleType ms) noexcept;

    /** One gain for every channel, from channel 0's state and the channels' largest envelopes.
        Returns the number of samples computed (at most the prepared maximum block size). */
    int computeGainsLinkedStereo (int channelCount, int numSamples) noexcept;

    /** A gain per channel from that channel's own envelopes and state. */
    int computeGainsUnlinkedStereo (int channelCount, int numSamples) noexcept;

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    double sampleRate = 48000.0;
    int maximumBlockSize = 0, numChannels = 0;
    EnvelopeFollower<SampleType> fastEnvelope, slowEnvelope;
    SampleType openThreshold = (SampleType) 0.02, closeThreshold = (SampleType) 0.01;
    SampleType attackMs = (SampleType) 0.3;
    SampleType holdMs = 0;
    bool holdEnabled = false;
    SampleType releaseMinMs = 50, releaseMaxMs = 1000;
    SampleType releaseMinCoefficient = 0, releaseMaxCoefficient = 0;
    SampleType releaseMinDiffDb = 5, releaseMaxDiffDb = 20;
    SampleType releaseMinDiffGain = (SampleType) 1.778, releaseMaxDiffGain = 10;
    bool linked = false;
    SampleType ratio = 1;
    SampleType maxDepthDb = -200;
    SampleType depthGain = 0;
    uint8_t ratioThresholdIndex = 1;
    bool closedGainMayRise = false;
    bool depthRaised = false, depthLowered = false;
    SampleType attackCoefficient = 0;
    int holdSamples = 0;
    std::vector<SampleType> channelGains;
    std::vector<bool> channelOpen;
    std::vector<int> channelHold;
    std::vector<std::vector<SampleType>> gains;
    bool isActive = false;
    SampleType thresholdOffsetDb = 7;

private:
    struct ChannelState
    {
        SampleType gain;
        bool open;
        int hold;
    };

    struct FloorCrossings
    {
        bool below = false, above = false;
    };

    SampleType closedGainAt (SampleType level) const noexcept;
    void startWhereTheGateWouldBe (ChannelState& state, SampleType fast) const noexcept;
    void fadeInFromUnity (int channelCount, int numSamples) noexcept;
    SampleType computeSample (ChannelState& state, SampleType fast, SampleType slow, FloorCrossings& crossings) const noexcept;
    SampleType releaseCoefficientFor (SampleType envelopeRatio) const noexcept;
    SampleType onePoleCoefficient (SampleType seconds) const noexcept;
    void finishBlock (int channelCount, const std::vector<SampleType>& startGains, const FloorCrossings& crossings) noexcept;

    std::vector<SampleType> blockStartGains;
    bool resumePending = false;
    int resumeFadeSamples = 0, resumeFadeRemaining = 0;
};
