#pragma once

#include "KX_dsp_modules/envelope/AmplitudePeakFollower.h"
#include "KX_dsp_modules/envelope/QuadratureMagnitude.h"
#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"
#include "effects/CompressorState.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace TonewickGemel
{
/**
    Feed-forward compressor in front of the amplifier.

    The detector listens to a high-passed, presence-lifted copy of the signal; a soft-knee gain
    computer turns its envelope into a per-sample gain. The envelope is a peak follower's
    response to the copy's amplitude rather than to its rectified waveform: as much compression,
    as fast a grip and release as a rectifying follower gives a note, but a gain that does not
    move with the waveform, so it adds no harmonics of its own and high notes leave no lines
    folded about the Nyquist frequency. The compressed signal is blended
    with the dry one, the wet share falling from minKnobMix to maxKnobMix as "Amp-Gain" rises
    and halved while the overdrive pedal is on, so the compressor recedes as the amp is driven.

    Everything is sized in prepareToPlay(); a block longer than prepared is processed in pieces
    of the prepared length, so the audio thread never allocates.
*/
class CompressorPreProcessor : public kx::PlainEffectProcessor
{
public:
    explicit CompressorPreProcessor (CompressorState& state);
    ~CompressorPreProcessor() override;

    const juce::String getName() const override { return "CompressorPre"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Clears the detector, the side-chain filters and the mixer's dry line. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** The static curve: gain reduction in dB (at least 0) for a detected level, with a knee of
        width kneeDB centred on the threshold. A knee of 0 (or less) is a hard knee; a ratio
        below 1 reduces nothing. */
    static float gainReductionDB (float levelDB, float thresholdDB, float kneeDB, float ratio) noexcept;

    /** The wet share for a raw "Amp-Gain" value (1 to 10) and the two knob-mix end points. */
    static float wetShare (float rawAmpGain, float minKnobMix, float maxKnobMix, bool pedalOn) noexcept;

private:
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    static constexpr int detectorChannels = 2;

    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void updateSmootherTargets() noexcept;
    void updateDetectorTimes() noexcept;
    void updateHpCoefficientsIfChanged() noexcept;
    void updateBellCoefficientsIfChanged() noexcept;
    float currentWetShare (float lo, float hi) const noexcept;
    void resetFilterCache() noexcept;

    CompressorState& state;

    double sampleRate = 0.0;
    int preparedBlockSize = 0;
    int mixerChannels = 0;

    std::array<QuadratureMagnitude, detectorChannels> amplitudeDetectors;
    AmplitudePeakFollower follower;
    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;
    juce::AudioBuffer<float> sideChain;

    Coefficients::Ptr hpCoefficients, bellCoefficients;
    std::array<Filter, detectorChannels> hpFilters, bellFilters;
    float lastHpFreq = -1.0f, lastHpQ = -1.0f;
    float lastBellFreq = -1.0f, lastBellQ = -1.0f, lastBellGainDB = -1.0e9f;

    LinearSmoother thresholdSmoother, kneeSmoother, ratioSmoother, makeUpSmoother;
    LinearSmoother minKnobMixSmoother, maxKnobMixSmoother;

    juce::dsp::DryWetMixer<float> mixer;

    float lastAttackMs = -1.0f, lastReleaseMs = -1.0f;
    float heldReductionDB = 0.0f, heldLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorPreProcessor)
};
} // namespace TonewickGemel
