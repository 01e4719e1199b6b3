/*
 * Gives effects a stereo input and output by default and accepts just those layouts whose main
 * buses are both mono or both stereo.
 */
#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"

namespace kx
{
PlainEffectProcessor::PlainEffectProcessor()
    : PlainEffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

PlainEffectProcessor::PlainEffectProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses)
{
}

PlainEffectProcessor::~PlainEffectProcessor() = default;

bool PlainEffectProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing bus reports the disabled set, which is neither mono nor stereo.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Equality alone would let two disabled buses through; the second test refuses them. Mono in
    // with stereo out fails the first.
    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}
} // namespace kx
