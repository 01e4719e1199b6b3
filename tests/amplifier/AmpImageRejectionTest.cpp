#include <gtest/gtest.h>

#include "AmpTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace amp_test;

namespace
{
constexpr int fftOrder = 16;
constexpr int fftSize = 1 << fftOrder;
constexpr double modelRate = 96000.0;

/** Level in dB, re the fundamental, of the largest line in the last fftSize samples of `signal`
    above 20 Hz that the model itself cannot have made: neither a harmonic of f0 nor a harmonic
    folded about the model rate's Nyquist frequency. What is left comes from the conversions
    between the host's rate and the model's. */
double conversionLinesDb (const float* signal, int numSamples, double f0, double rate, double& worstHz)
{
    std::vector<float> data ((size_t) (2 * fftSize), 0.0f);
    const auto* tail = signal + numSamples - fftSize;
    for (int i = 0; i < fftSize; ++i)
    {
        // Four-term Blackman-Harris: side lobes below -92 dB.
        const auto x = juce::MathConstants<double>::twoPi * i / (fftSize - 1);
        const auto w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        data[(size_t) i] = (float) (w * tail[i]);
    }
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());

    const auto binHz = rate / fftSize;
    const auto guard = 8.0 * binHz;
    const auto centre = (int) std::lround (f0 / binHz);
    float fundamental = 0.0f;
    for (int b = centre - 3; b <= centre + 3; ++b)
        fundamental = juce::jmax (fundamental, data[(size_t) b]);

    std::vector<double> ownLines;
    for (int k = 1; k * f0 < 30.0 * modelRate; ++k)
        ownLines.push_back (std::abs (std::remainder (k * f0, modelRate)));

    float worst = 0.0f;
    for (int b = (int) (20.0 / binHz); b < fftSize / 2 - 4; ++b)
    {
        const auto f = b * binHz;
        const auto own = std::any_of (ownLines.begin(), ownLines.end(), [&] (double line) { return std::abs (f - line) <= guard; });
        if (! own && data[(size_t) b] > worst)
        {
            worst = data[(size_t) b];
            worstHz = f;
        }
    }
    return 20.0 * std::log10 ((double) worst / (double) fundamental);
}
} // namespace

// A tone converted up to the model's rate and back must come out without lines of the
// conversions' own: the down-conversion kernel's image of the tone (7919 Hz from 44.1 kHz came
// back at 119 Hz), or harmonics above the host's Nyquist frequency folding back (its third
// harmonic at 20.3 kHz). Through the cabinet's treble roll-off such lines stand 30 dB or more
// higher against a high tone than they do here.
TEST (AmpImageRejection, SinesThroughTheAmplifierCarryNoLinesOfTheRateConversions)
{
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto frequency : { 1000.0, 2999.0, 4999.0, 7919.0 })
        {
            Amp amp (rate, 256);
            const auto numSamples = fftSize + (int) (0.3 * rate);
            juce::AudioBuffer<float> input (1, numSamples);
            for (int i = 0; i < numSamples; ++i)
                input.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate)));

            const auto output = amp.run (input);
            double worstHz = 0.0;
            const auto levelDb = conversionLinesDb (output.getReadPointer (0), numSamples, frequency, rate, worstHz);
            EXPECT_LT (levelDb, -70.0) << frequency << " Hz at " << rate << " Hz: worst line at " << worstHz << " Hz";
        }
}
