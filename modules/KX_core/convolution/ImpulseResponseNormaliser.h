#pragma once

#include "KX_core/convolution/SideChainEQ.h"

namespace kx
{
/**
    Scales an impulse response to a fixed loudness: the root energy (square root of the sum of
    squares) of its loudest channel, measured through a weighting filter, becomes 0.125
    (-18 dB) times sqrt(96 kHz / the response's rate), so that responses of different rates
    sound equally loud once convolved at their own rate.

    The weighting is a gentle tilt (+3 dB below 800 Hz, -3 dB above); the cut filters and the
    peak stage are bypassed. Off the audio thread: it allocates.
*/
class ImpulseResponseNormaliser
{
public:
    static constexpr double referenceSampleRate = 96000.0;
    static constexpr float targetRootEnergy = 0.125f;
    static constexpr float silentEnergy = 1.0e-8f;

    ImpulseResponseNormaliser();

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Scales response in place. With applySideChain the energy is measured on the weighted
        response (the response itself is not filtered). Finite samples of any size are
        normalised alike. A response holding a NaN or an infinity is left as it is and false
        returned: no gain could make it usable. */
    bool normaliseImpulseResponse (juce::AudioBuffer<float>& response, double sampleRate, bool applySideChain);

    void reset() noexcept { sideChain.reset(); }

    /** 1 / sqrt (sampleRate / 96 kHz), or 1 for a rate of 0. */
    static float rateFactor (double sampleRate) noexcept;

    /** True when every sample of every channel is a finite number. */
    static bool isFinite (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Largest sum of squared samples over the channels, in double: finite float samples can
        square past the float range. */
    static double maximumChannelEnergy (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Cuts what lies before the first and after the last sample at or above threshold in any
        channel; a response with no such sample (or none at all) becomes one silent sample per
        channel. */
    static void trimSilence (juce::AudioBuffer<float>& response, float threshold = 1.0e-4f);

    SideChainEQ sideChain;

private:
    juce::AudioBuffer<float> workBuffer;
};
} // namespace kx
