#pragma once

#include <juce_core/juce_core.h>

/** Pitch detector after the McLeod pitch method: the normalised square difference function
    (NSDF) of one frame, one key maximum per positive lobe, and the first key maximum that
    reaches a fraction of the highest one gives the period.

    All storage is allocated by the constructor; getPitch() reuses it and allocates nothing. It
    is quadratic in the frame length, so it belongs on the message thread, never the audio one. */
class PitchMPM
{
public:
    explicit PitchMPM (int frameLength = 2048, float rate = 44100.0f);

    /** Analyses bufferSize samples. Returns the pitch in Hz, or -1 when there is none. */
    float getPitch (const float* values);

    /** Fills maxPositions with the key maxima of nsdf; getPitch() calls it. */
    void peakPicking();

    struct TurningPoint
    {
        float x = 0.0f; // lag
        float y = 0.0f; // value
    };

    int bufferSize;
    float sampleRate;            // turns a lag into a frequency
    float cutoff = 0.93f;        // fraction of the highest peak a chosen peak must reach
    float smallCutoff = 0.6f;    // a key maximum must exceed this to be considered
    float lowestPitch = 42.0f;   // results at or below are rejected
    TurningPoint turningPoint;
    juce::Array<float> nsdf;
    juce::Array<int> maxPositions;
    juce::Array<float> periodEstimates;
    juce::Array<float> ampEstimates;

private:
    void computeNsdf (const float* x);
    void interpolateTurningPoint (int tau);

    JUCE_DECLARE_NON_COPYABLE (PitchMPM)
};
