#pragma once

#include "KX_dsp_modules/clipper/ClipperState.h"
#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"
#include "dsp_utils/SoftClipper.h"

namespace kx
{
/**
    First effect of the chain: a static input trim, a degree-15 polynomial soft clipper and a
    static output trim, switched and trimmed by the product's ClipperState.

    Trims are read once per block and applied without smoothing: a change is a step at the next
    block boundary. A trim of exactly 0 dB skips its multiplication; -100 dB or below (or NaN)
    silences.
*/
class ClipperProcessor : public PlainEffectProcessor
{
public:
    explicit ClipperProcessor (ClipperState& state);
    ~ClipperProcessor() override;

    const juce::String getName() const override { return "Clipper"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

private:
    ClipperState& state;
    dsputils::SoftClipper<15, float> softClipper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipperProcessor)
};
} // namespace kx
