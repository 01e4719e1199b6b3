#include "KX_dsp_modules/module_base/PlainEffectProcessor.h"

namespace kx
{
PlainEffectProcessor::PlainEffectProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

PlainEffectProcessor::~PlainEffectProcessor() = default;

bool PlainEffectProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing bus reports the disabled set, which is neither mono nor stereo.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}
} // namespace kx
