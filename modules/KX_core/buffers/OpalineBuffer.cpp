/*
 * Moves audio between mono and stereo layouts, limited to the samples both buffers hold. The work
 * buffer is sized and cleared first, then filled either by spreading a source over its channels or
 * by summing two source channels into one. The free function chooses between the same two routes
 * from the destination's channel count. Samples past the copied range keep what they held.
 */
#include "OpalineBuffer.h"

namespace
{
const float minusSixDb = std::pow (10.0f, -0.3f);

void copyOrClear (juce::AudioBuffer<float>& destination, int destChannel, const juce::AudioBuffer<float>& source,
                  int sourceChannel, int numSamples)
{
    if (source.hasBeenCleared())
        juce::FloatVectorOperations::clear (destination.getWritePointer (destChannel), numSamples);
    else
        destination.copyFrom (destChannel, 0, source, sourceChannel, 0, numSamples);
}
} // namespace

void OpalineBuffer::setBufferConfig (int numSamples, int numChannels)
{
    if (buf.getNumSamples() != numSamples || buf.getNumChannels() != numChannels)
        buf.setSize (numChannels, numSamples, false, false, true);

    // Needed even after a resize, since setSize is told neither to keep nor to zero the samples.
    buf.clear();
}

void OpalineBuffer::copyAdaptiveFrom (const juce::AudioBuffer<float>& source)
{
    const auto numSamples = juce::jmin (buf.getNumSamples(), source.getNumSamples());

    if (numSamples <= 0 || buf.getNumChannels() < 1 || source.getNumChannels() < 1)
        return;

    copyOrClear (buf, 0, source, 0, numSamples);

    if (buf.getNumChannels() >= 2)
        copyOrClear (buf, 1, source, source.getNumChannels() >= 2 ? 1 : 0, numSamples);
}

void OpalineBuffer::makeMonoFromStereo (juce::AudioBuffer<float>& source)
{
    const auto numSamples = juce::jmin (buf.getNumSamples(), source.getNumSamples());

    // Comes before the size checks, so the source is scaled over its full length even when nothing
    // is written. With 1.0 in both channels, each becomes about 0.501 and the sum about 1.002.
    source.applyGain (minusSixDb);

    if (numSamples <= 0 || buf.getNumChannels() < 1 || source.getNumChannels() < 1)
        return;

    buf.copyFrom (0, 0, source, 0, 0, numSamples);

    if (source.getNumChannels() >= 2)
        buf.addFrom (0, 0, source, 1, 0, numSamples);
}

void copyBufferForAllChannelConfigsFromTo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const auto numSamples = juce::jmin (destination.getNumSamples(), source.getNumSamples());

    if (numSamples <= 0 || destination.getNumChannels() < 1)
        return;

    if (source.getNumChannels() < 1)
    {
        destination.clear (0, numSamples);
        return;
    }

    if (destination.getNumChannels() >= 2)
    {
        copyOrClear (destination, 0, source, 0, numSamples);
        copyOrClear (destination, 1, source, source.getNumChannels() >= 2 ? 1 : 0, numSamples);
    }
    else
    {
        copyOrClear (destination, 0, source, 0, numSamples);

        // Unlike makeMonoFromStereo, no gain is applied: 0.8 in both channels gives 1.6.
        if (source.getNumChannels() >= 2 && ! source.hasBeenCleared())
            destination.addFrom (0, 0, source, 1, 0, numSamples);
    }
}
