/*
 * Keeps the user's impulse response and its rate as one unit, counting a version that tells
 * holders whether anything really changed. setSamples() cleans the rate, compares with what is
 * held, then takes the new samples over; toBase64() encodes whatever is held.
 */
#include "Tonewick_core/state/CustomImpulseResponse.h"

#include "Tonewick_core/state/StateAudioCoding.h"

#include <algorithm>
#include <cmath>

namespace
{
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (! std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(), b.getReadPointer (channel)))
            return false;

    return true;
}
} // namespace

void CustomImpulseResponse::setSamples (juce::AudioBuffer<float> newSamples, double newSampleRate)
{
    // Cleaned before the comparison: a NaN never equals itself, so a repeated NaN rate would
    // otherwise raise the version each time.
    const auto rate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 0.0;

    if (rate != sampleRate || ! sameSamples (newSamples, samples))
        ++version;

    samples = std::move (newSamples);
    sampleRate = rate;
}

juce::String CustomImpulseResponse::toBase64() const
{
    return audioBufferToBase64 (samples, sampleRate);
}
