#include "Tonewick_core/state/CustomImpulseResponse.h"

#include "Tonewick_core/state/StateAudioCoding.h"

#include <cmath>

void CustomImpulseResponse::setSamples (juce::AudioBuffer<float> newSamples, double newSampleRate)
{
    samples = std::move (newSamples);
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 0.0;
}

juce::String CustomImpulseResponse::toBase64() const
{
    return audioBufferToBase64 (samples, sampleRate);
}
