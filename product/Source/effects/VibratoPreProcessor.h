#pragma once

#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"
#include "KX_dsp_modules/smoothing/SmootherResettable.h"
#include "effects/VibratoState.h"

#include <array>

namespace TonewickGemel
{
/**
    First half of the vibrato, before the amplifier: runs the low-frequency oscillator, writes
    the pre and post gain curves of the block into the shared VibratoState and applies the pre
    curve. How the modulation divides between the two halves, and how narrow its dips are,
    follows "Amp-Gain": the harder the amp is driven, the more of it comes after the amp.

    With "Vibrato" off both curves settle on exactly 1 within 10 ms while the oscillator keeps
    running, so switching on again continues the wave where it would have been.
*/
class VibratoPreProcessor : public kx::PlainEffectProcessor,
                            public kx::SmootherResettable
{
public:
    explicit VibratoPreProcessor (VibratoState& state);
    ~VibratoPreProcessor() override;

    const juce::String getName() const override { return "VibratoPre"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    void resetSmoothers() override;

    /** A raw 1-to-10 knob value as 0 to 1. */
    static float knob01 (float rawValue) noexcept;

    /** The oscillator's speed in Hz for a raw "Speed" value: 1.5 Hz at 1 to 10 Hz at 10,
        bent by speedSkew (1 is linear). */
    static float speedHz (float rawSpeed, float speedSkew) noexcept;

    /** The oscillator, -1 to 1, at phase 0 to 1 for a shape and asymmetry; 0 for an unknown
        shape. */
    static float oscillator (int shape, float phase, float asymmetry) noexcept;

    /** The dip weight: 1 at the oscillator's minimum, 0 at its maximum; the higher the
        saturation, the narrower the dips. */
    static float dipWeight (float oscillatorValue, float saturation) noexcept;

    float getPhase() const noexcept { return phase; }

private:
    enum SmootherIndex
    {
        intensityIndex, speedIndex, asymIndex, depthCurveIndex,
        minPreIndex, maxPreIndex, minPostIndex, maxPostIndex,
        minSatIndex, maxSatIndex, onIndex,
        numSmoothers
    };

    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using Values = std::array<float, numSmoothers>;

    Values computeTargets() const noexcept;
    bool anySmoothing() const noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    VibratoState& state;

    double sampleRate = 0.0;
    int preparedBlockSize = 0;
    float phase = 0.0f;
    std::array<LinearSmoother, numSmoothers> smoothers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoPreProcessor)
};
} // namespace TonewickGemel
