#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>

// Helpers for tests that play audio through a whole processor, in-process or hosted from the
// built bundle: layouts, state, a guitar-like note, rendering in host blocks and measurements.
namespace test_support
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

/** The XML in a state JUCE wrote with copyXmlToBinary; null when there is none. */
inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
{
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

inline std::unique_ptr<juce::XmlElement> stateXmlOf (juce::AudioProcessor& processor)
{
    return xmlOf (stateOf (processor));
}

inline juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** Text in JUCE's binary XML container as it is, without parsing it (a deep text cannot be). */
inline juce::MemoryBlock containerOfText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

/** The channels a host's buffer needs: inputs and outputs share it. */
inline int numBufferChannels (const juce::AudioProcessor& processor)
{
    return juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

/** A plucked low A: decaying harmonics of 110 Hz peaking near 0.3, sample i of it at `rate`. */
inline float pluckedNoteSample (int i, double rate)
{
    const auto t = (double) i / rate;
    double x = 0.0;
    for (int k = 1; k <= 12; ++k)
        x += std::sin (juce::MathConstants<double>::twoPi * 110.0 * k * t) * std::exp (-(2.0 + 0.6 * k) * t) / k;
    return (float) (0.15 * x);
}

/** The first numSamples samples of the plucked note at `rate`. */
inline std::vector<float> pluckedNote (double rate, int numSamples)
{
    std::vector<float> note ((size_t) numSamples);
    for (size_t i = 0; i < note.size(); ++i)
        note[i] = pluckedNoteSample ((int) i, rate);
    return note;
}

/** One copy of `signal` for each of the processor's inputs. */
inline std::vector<std::vector<float>> onEveryInput (const juce::AudioProcessor& processor, const std::vector<float>& signal)
{
    return std::vector<std::vector<float>> ((size_t) processor.getTotalNumInputChannels(), signal);
}

/** Runs inputs[c] into input channel c (silence where a signal is empty or missing) through the
    processor in host blocks of `blockSize`, the first of `firstBlockSize` when given, for the
    longest input's length; returns every output channel whole. */
inline juce::AudioBuffer<float> render (juce::AudioProcessor& processor, const std::vector<std::vector<float>>& inputs,
                                        int blockSize, int firstBlockSize = 0)
{
    size_t longest = 0;
    for (const auto& input : inputs)
        longest = juce::jmax (longest, input.size());

    const auto length = (int) longest;
    const auto channels = numBufferChannels (processor);
    juce::AudioBuffer<float> output (processor.getTotalNumOutputChannels(), length);
    juce::AudioBuffer<float> block (channels, juce::jmax (blockSize, firstBlockSize));
    juce::MidiBuffer midi;

    for (int start = 0; start < length;)
    {
        const auto n = juce::jmin (start == 0 && firstBlockSize > 0 ? firstBlockSize : blockSize, length - start);
        juce::AudioBuffer<float> slice (block.getArrayOfWritePointers(), channels, n);
        slice.clear();
        for (size_t c = 0; c < inputs.size() && (int) c < channels; ++c)
            if ((int) inputs[c].size() > start)
                slice.copyFrom ((int) c, 0, inputs[c].data() + start, juce::jmin (n, (int) inputs[c].size() - start));

        processor.processBlock (slice, midi);

        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, slice, c, 0, n);
        start += n;
    }
    return output;
}

/** Uniform noise of the given peak on every channel, over the first numSamples samples. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, int numSamples, std::mt19937& random, float peak = 0.5f)
{
    std::uniform_real_distribution<float> noise (-peak, peak);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, noise (random));
}

/** Output samples that a host must never receive: NaN, infinite or denormal. */
inline int countBadSamples (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    int bad = 0;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = buffer.getSample (channel, i);
            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                ++bad;
        }
    return bad;
}

/** The largest magnitude over the first numChannels channels. */
inline float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples)
{
    float peak = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, start, numSamples));
    return peak;
}

/** How far the first channel of `loud` is from a scaled copy of that of `soft`: the energy of
    the difference left after the best-fitting gain, as a share of `loud`'s energy. 0 for any
    linear process fed the same signal at two levels; a distorting one leaves its harmonics. */
inline double shareNotScalingWithLevel (const juce::AudioBuffer<float>& loud, const juce::AudioBuffer<float>& soft)
{
    double inner = 0.0, softEnergy = 0.0, loudEnergy = 0.0;
    const auto n = juce::jmin (loud.getNumSamples(), soft.getNumSamples());
    for (int i = 0; i < n; ++i)
    {
        const auto x = (double) soft.getSample (0, i), y = (double) loud.getSample (0, i);
        inner += x * y;
        softEnergy += x * x;
        loudEnergy += y * y;
    }
    if (softEnergy <= 0.0 || loudEnergy <= 0.0)
        return 0.0;
    return 1.0 - inner * inner / (softEnergy * loudEnergy);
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
} // namespace test_support
