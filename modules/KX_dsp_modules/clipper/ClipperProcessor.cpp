/*
 * Applies input gain, soft clipping and output gain to the buffer in place, with settings loaded
 * from atomics. prepareToPlay has to prepare the clipper before the first block; while disabled,
 * the block passes unchanged.
 */
#include "KX_dsp_modules/clipper/ClipperProcessor.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"

namespace kx
{
ClipperProcessor::ClipperProcessor (ClipperState& stateToUse)
    : state (stateToUse)
{
}

ClipperProcessor::~ClipperProcessor() = default;

void ClipperProcessor::prepareToPlay (double, int maximumExpectedSamplesPerBlock)
{
    softClipper.prepare (juce::jmax (1, maximumExpectedSamplesPerBlock));
}

void ClipperProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! state.enabled.load())
        return;

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return;

    // Each trim is loaded once, so the zero test and the gain use the same value even if the
    // setting changes meanwhile.
    const auto inDb = state.inDb.load();
    const auto outDb = state.outDb.load();

    // NaN compares unequal to 0, so it reaches decibelGain and silences the block.
    if (inDb != 0.0f)
        buffer.applyGain (decibelGain (inDb));

    softClipper.process (buffer);

    if (outDb != 0.0f)
        buffer.applyGain (decibelGain (outDb));
}
} // namespace kx
