#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace test_support
{
/** The largest line between 20 Hz and 20 kHz, over the last 2^16 samples of `signal`, that is
    not a harmonic of f0 below the Nyquist frequency, in dB re the fundamental; its frequency
    goes to worstHz. Harmonics folded about the Nyquist frequency count as lines: they are no
    harmonics to the ear. With foldRate above 0, harmonics folded about foldRate / 2 (those of a
    stage running at that rate) are left out as well. Four-term Blackman-Harris window: side
    lobes below -92 dB. */
inline double worstNonHarmonicLineDb (const float* signal, int numSamples, double f0, double rate, double& worstHz,
                                      double foldRate = 0.0)
{
    constexpr int order = 16, size = 1 << order;
    jassert (numSamples >= size);
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    const auto* tail = signal + numSamples - size;
    for (int i = 0; i < size; ++i)
    {
        const auto x = juce::MathConstants<double>::twoPi * i / (size - 1);
        const auto w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        data[(size_t) i] = (float) (w * tail[i]);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    const auto binHz = rate / size;
    const auto guard = 8.0 * binHz;
    const auto centre = (int) std::lround (f0 / binHz);
    float fundamental = 0.0f;
    for (int b = centre - 3; b <= centre + 3; ++b)
        fundamental = juce::jmax (fundamental, data[(size_t) b]);

    float worst = 0.0f;
    for (int b = (int) std::ceil (20.0 / binHz); b * binHz <= 20000.0; ++b)
    {
        const auto f = b * binHz;
        auto harmonic = std::abs (f - f0 * std::round (f / f0)) <= guard;
        for (int k = 1; foldRate > 0.0 && ! harmonic && k * f0 < 30.0 * foldRate; ++k)
            harmonic = std::abs (f - std::abs (std::remainder (k * f0, foldRate))) <= guard;
        if (! harmonic && data[(size_t) b] > worst)
        {
            worst = data[(size_t) b];
            worstHz = f;
        }
    }
    return 20.0 * std::log10 ((double) worst / (double) fundamental);
}
} // namespace test_support
