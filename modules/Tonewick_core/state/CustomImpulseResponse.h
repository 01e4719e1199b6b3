#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The user's impulse response as the processor keeps it between loads and saves: the file it
    came from, its samples (one or two channels, at most one second) and their sample rate.

    Message thread only (and the host's thread during a state load); the cabinet module gets its
    own converted copy, so the audio thread never reads this.
*/
class CustomImpulseResponse
{
public:
    const juce::String& getPath() const noexcept { return path; }
    void setPath (const juce::String& newPath) { path = newPath; }

    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Replaces samples and rate together; a rate that is not a positive number counts as 0. */
    void setSamples (juce::AudioBuffer<float> newSamples, double newSampleRate);

    /** Moves on whenever setSamples() brings other samples or another rate than those held: the
        same response given again (a state reloaded) keeps it, so nothing is handed on anew. */
    juce::uint64 getVersion() const noexcept { return version; }

    /** True when there is something to convolve with: samples at a known rate. */
    bool hasResponse() const noexcept { return sampleRate > 0.0 && samples.getNumSamples() > 0; }

    /** The first channel as the plug-in state embeds it; empty when there are no samples. */
    juce::String toBase64() const;

private:
    juce::String path;
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    juce::uint64 version = 0;
};
