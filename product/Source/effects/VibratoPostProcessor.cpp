/*
 * Multiplies each channel by the shared post gain curve, in place and without any state of its
 * own.
 */
#include "effects/VibratoPostProcessor.h"

namespace TonewickGemel
{
VibratoPostProcessor::VibratoPostProcessor (VibratoState& stateToUse)
    : state (stateToUse)
{
}

VibratoPostProcessor::~VibratoPostProcessor() = default;

void VibratoPostProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    // The curve is empty until the pre module is prepared, so this also covers blocks arriving
    // before then.
    if (n < 1 || state.postGainCurve.size() < (size_t) n)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), state.postGainCurve.data(), n);
}
} // namespace TonewickGemel
