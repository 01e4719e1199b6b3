#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dsputils
{
/**
    The one rule for a host block longer than a processor prepared for: it runs in consecutive
    pieces of the prepared length, the last one shorter, in order. Calls
    process (startSample, numSamples) for each piece; nothing when there are no samples or no
    prepared length (an unprepared processor must never loop forever).
*/
template <typename Function>
void forEachSlice (int numSamples, int maximumSliceLength, Function&& process)
{
    if (numSamples <= 0 || maximumSliceLength <= 0)
        return;

    for (int start = 0; start < numSamples; start += maximumSliceLength)
        process (start, juce::jmin (maximumSliceLength, numSamples - start));
}

/** A view of numSamples samples of every channel of buffer from startSample: no copy, no
    allocation; writing to the view writes to buffer. */
inline juce::AudioBuffer<float> sliceOf (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples };
}
} // namespace dsputils
