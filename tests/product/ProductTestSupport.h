#pragma once

#include "TonewickProcessor.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Helpers the product processor's tests share: layouts, signals, rendering and measurements.
namespace ProductTestSupport
{
inline juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return layout;
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** Fills input channel c with the constant inputs[c] and returns the processed buffer. */
inline juce::AudioBuffer<float> processConstant (TonewickProcessor& processor, std::vector<float> inputs, int numSamples)
{
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), numSamples);
    buffer.clear();
    for (size_t c = 0; c < inputs.size(); ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer ((int) c), inputs[c], numSamples);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

inline std::unique_ptr<juce::XmlElement> stateXmlOf (TonewickProcessor& processor)
{
    const auto state = stateOf (processor);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

inline juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
/** A plucked low A: decaying harmonics of 110 Hz, peaking near 0.3, for `seconds` at `rate`. */
inline std::vector<float> pluckedNote (double rate, double seconds)
{
    std::vector<float> note ((size_t) (rate * seconds));
    for (size_t i = 0; i < note.size(); ++i)
    {
        const auto t = (double) i / rate;
        double x = 0.0;
        for (int k = 1; k <= 12; ++k)
            x += std::sin (juce::MathConstants<double>::twoPi * 110.0 * k * t) * std::exp (-(2.0 + 0.6 * k) * t) / k;
        note[i] = (float) (0.15 * x);
    }
    return note;
}

/** Runs `inputs` (one signal per input channel; empty for silence) through the processor in
    host blocks of `blockSize` and returns every output channel whole. */
inline juce::AudioBuffer<float> render (TonewickProcessor& processor, const std::vector<std::vector<float>>& inputs, int blockSize)
{
    const auto length = (int) inputs.front().size();
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (processor.getTotalNumOutputChannels(), length);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);
        juce::AudioBuffer<float> slice (block.getArrayOfWritePointers(), channels, n);
        slice.clear();
        for (size_t c = 0; c < inputs.size(); ++c)
            if (! inputs[c].empty())
                slice.copyFrom ((int) c, 0, inputs[c].data() + start, n);

        processor.processBlock (slice, midi);

        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, slice, c, 0, n);
    }
    return output;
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

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

/** The share of the first channel's energy above `frequency` (a second-order high-pass). */
inline double energyShareAbove (const juce::AudioBuffer<float>& buffer, double frequency, double rate)
{
    juce::dsp::IIR::Filter<float> highPass (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, frequency));
    double total = 0.0, high = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = buffer.getSample (0, i);
        const auto h = highPass.processSample (x);
        total += (double) x * x;
        high += (double) h * h;
    }
    return total > 0.0 ? high / total : 0.0;
}
} // namespace ProductTestSupport
