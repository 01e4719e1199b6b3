#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kx
{
/**
    Five IIR stages that weight a signal before its loudness is measured: high-pass, low-pass,
    low shelf, high shelf and peak, each with one coefficient set shared by all channels.
    The shelves share one corner and always get reciprocal gains, so the pair tilts the spectrum
    around shelfFrequency.
*/
class SideChainEQ
{
public:
    enum Stage { highPassStage = 0, lowPassStage, lowShelfStage, highShelfStage, peakStage };

    SideChainEQ();

    /** Stores the rate, prepares the stages, designs them and clears their states. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Designs all five stages from the parameters below (allocates). */
    void updateParameters();

    /** Sets the high shelf's gain factor and the low shelf's to its reciprocal. */
    void setTilt (float highShelfGainFactor);

    void process (const juce::dsp::ProcessContextNonReplacing<float>& context) noexcept { chain.process (context); }
    void reset() noexcept { chain.reset(); }

    template <int stage>
    void setBypassed (bool shouldBeBypassed) noexcept { chain.template setBypassed<stage> (shouldBeBypassed); }

    template <int stage>
    bool isBypassed() const noexcept { return chain.template isBypassed<stage>(); }

    double sampleRate = 48000.0;
    float highPassFrequency = 100.0f;
    float lowPassFrequency = 10000.0f;
    float shelfFrequency = 800.0f;
    float highShelfGain = 1.0f, lowShelfGain = 1.0f;
    float shelfQ = 0.4f;
    float peakFrequency = 2000.0f;
    float peakGain = 1.0f;
    float peakQ = 0.4f;

private:
    using Stage_t = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    juce::dsp::ProcessorChain<Stage_t, Stage_t, Stage_t, Stage_t, Stage_t> chain;
};
} // namespace kx
