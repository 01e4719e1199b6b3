#pragma once

#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"
#include "effects/VibratoState.h"

namespace TonewickGemel
{
/**
    Second half of the vibrato, after the amplifier: multiplies its block by the post gain curve
    that the pre module wrote earlier in the same graph pass. A block longer than the curve
    passes unchanged.
*/
class VibratoPostProcessor : public kx::PlainEffectProcessor
{
public:
    explicit VibratoPostProcessor (VibratoState& state);
    ~VibratoPostProcessor() override;

    const juce::String getName() const override { return "VibratoPost"; }

    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

private:
    VibratoState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoPostProcessor)
};
} // namespace TonewickGemel
