#pragma once

#include "TonewickProcessor.h"
#include "common/ProcessorTestSupport.h"
#include "common/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Helpers the product processor's tests share, on top of those of every processor test.
namespace ProductTestSupport
{
using test_support::allFinite;
using test_support::binaryOf;
using test_support::energyShareAbove;
using test_support::shareNotScalingWithLevel;
using test_support::layoutOf;
using test_support::pluckedNote;
using test_support::render;
using test_support::stateOf;
using test_support::stateXmlOf;

/** Fills input channel c with the constant inputs[c] and returns the processed buffer. */
inline juce::AudioBuffer<float> processConstant (TonewickProcessor& processor, std::vector<float> inputs, int numSamples)
{
    juce::AudioBuffer<float> buffer (test_support::numBufferChannels (processor), numSamples);
    buffer.clear();
    for (size_t c = 0; c < inputs.size(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer ((int) c), inputs[c], numSamples);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

inline void setParameter (TonewickProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Only amplifier, cabinet and drive colour the sound: the reverbs, which are on by default, off. */
inline void switchReverbsOff (TonewickProcessor& processor)
{
    setParameter (processor, "Reverb On", 0.0f);
    setParameter (processor, "Room", 0.0f);
}
} // namespace ProductTestSupport
