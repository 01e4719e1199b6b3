#pragma once

#include "TonewickProcessor.h"
#include "common/ProcessorTestSupport.h"
#include "common/TestWavImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace plugin_state_test
{
/** A decaying response with a different sign pattern on every channel, so channels can be told apart. */
inline juce::AudioBuffer<float> makeResponse (int length, int channels = 1)
{
    juce::Random random (17);
    juce::AudioBuffer<float> response (channels, length);

    for (int channel = 0; channel < channels; ++channel)
        for (int n = 0; n < length; ++n)
            response.setSample (channel, n, (random.nextBool() ? 0.5f : -0.5f) * std::exp (-(float) n / 2000.0f) + 0.01f * (float) channel);

    return response;
}

/** A WAV file of the response that lives as long as the object. */
class ResponseFile
{
public:
    ResponseFile (const juce::AudioBuffer<float>& response, double sampleRate, int bitsPerSample = 32)
    {
        const auto image = test_support::makeWavImage (response, sampleRate, bitsPerSample);
        file.getFile().replaceWithData (image.getData(), image.getSize());
    }

    explicit ResponseFile (const juce::MemoryBlock& bytes) { file.getFile().replaceWithData (bytes.getData(), bytes.getSize()); }

    juce::String path() const { return file.getFile().getFullPathName(); }

private:
    juce::TemporaryFile file { ".wav" };
};

using test_support::binaryOf;
using test_support::stateOf;
using test_support::stateXmlOf;
using test_support::xmlOf;

inline void load (juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

inline void load (juce::AudioProcessor& processor, const juce::XmlElement& xml)
{
    load (processor, binaryOf (xml));
}

inline juce::XmlElement* graphOf (juce::XmlElement& state)
{
    return state.getChildByName ("FILTERGRAPH");
}

/** A saved node's "PROPERTY" of that name. */
inline juce::XmlElement* propertyOf (juce::XmlElement& filter, const juce::String& name)
{
    for (auto* property : filter.getChildWithTagNameIterator ("PROPERTY"))
        if (property->getStringAttribute ("name") == name)
            return property;
    return nullptr;
}

/** The saved node of the cabinet module. */
inline juce::XmlElement* cabinetFilterOf (juce::XmlElement& state)
{
    for (auto* filter : graphOf (state)->getChildWithTagNameIterator ("FILTER"))
        if (propertyOf (*filter, "factoryId")->getIntAttribute ("value") == TonewickProcessorBase::cabModuleKey)
            return filter;
    return nullptr;
}

/** Sample-for-sample equality of one channel of each. */
inline bool sameSamples (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;

    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channelA, i) != b.getSample (channelB, i))
            return false;

    return true;
}

/** Which error flags a load raised: bit 0 load, bit 1 read, bit 2 too long. */
inline int raisedFlags (const TonewickProcessorBase& processor)
{
    return (processor.customIrLoadError ? 1 : 0) | (processor.customIrReadError ? 2 : 0) | (processor.customIrTooLongError ? 4 : 0);
}
} // namespace plugin_state_test
