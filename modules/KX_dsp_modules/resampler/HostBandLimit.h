#pragma once

#include "dsp_utils/SectionCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace KorvaneDigital
{
/**
    Band limit of a signal processed at a rate above the host's, run just before the conversion
    back to the host rate. A nonlinear process (an amplifier model) makes harmonics above the
    host's Nyquist frequency; whatever of them the down-conversion lets through folds back as
    lines unrelated to the note (the third harmonic of 7.9 kHz, 23.8 kHz, comes back at 20.3 kHz
    from 44.1 kHz). This elliptic low-pass passes the audio band untouched and rejects everything
    that would fold into it: from host rate - passband edge up.

    Designed at preparation; inactive (processing leaves the signal untouched) when the host runs
    at or above the processing rate, or when nothing that folds into the audio band lies below
    the processing rate's Nyquist frequency. Minimum phase, so it adds no pre-ringing, but its
    group delay in the audio band (about 3.5 processing-rate samples at 500 Hz, 1.7 host samples)
    is part of the latency the plug-in reports.
*/
class HostBandLimit
{
public:
    /** The top of the band passed untouched (or 0.4535 x host rate, when that is lower). */
    static constexpr double passbandEdgeHz = 20000.0;
    static constexpr float passbandRippleDb = -0.01f;
    static constexpr float stopbandDb = -90.0f;

    /** Allocates; call before processing, never on the audio thread. */
    void prepare (double hostRate, double processingRate, int numChannels);
    void reset() noexcept;

    bool isActive() const noexcept { return ! stages.isEmpty(); }
    int getNumStages() const noexcept { return stages.size(); }
    double getPassbandEdge() const noexcept { return passbandEdge; }
    double getStopbandEdge() const noexcept { return stopbandEdge; }

    /** Filters one channel in place. */
    void process (int channel, float* samples, int numSamples) noexcept;

private:
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>> stages;
    std::vector<dsputils::SectionCascade> channelStages; // JUCE's filters' arithmetic, sections side by side
    double passbandEdge = 0.0, stopbandEdge = 0.0;
};
} // namespace KorvaneDigital
