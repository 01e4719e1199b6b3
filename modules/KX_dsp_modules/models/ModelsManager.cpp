/*
 * Backs the models manager's registration and warm-up with stateless helpers. Registration checks
 * the input count first and extracts the weights only if that passes. Warm-up runs the generated
 * burst through channel 0, then copies the resulting state to the other channels.
 */
#include "KX_dsp_modules/models/ModelsManager.h"

#include <cmath>
#include <random>

namespace KorvaneDigital::ModelHelpers
{
juce::Result extractStateDict (const nlohmann::json& model, nlohmann::json& stateDict)
{
    return neural::extractStateDict (model, stateDict);
}

juce::Result checkInputSize (const nlohmann::json& model, int expectedInputs)
{
    try
    {
        // at() throws on a missing key and get() on a non-numeric value; both end as a failed
        // Result below.
        const auto inputSize = model.at ("model_data").at ("input_size").get<unsigned int>();
        if (inputSize != (unsigned int) expectedInputs)
            return juce::Result::fail ("RTNeural model input size mismatch: expected " + juce::String (expectedInputs)
                                       + ", got " + juce::String (inputSize));
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("Exception verifying RTNeural input size: " + juce::String (e.what()));
    }
}

std::vector<float> makeNoiseBurst (int burstSamples, int silenceSamples, int numNoiseValues,
                                   DecibelsFullScale level, std::uint32_t seed)
{
    burstSamples = juce::jmax (0, burstSamples);
    silenceSamples = juce::jmax (0, silenceSamples);
    std::vector<float> burst ((size_t) burstSamples + (size_t) silenceSamples, 0.0f);

    // minstd_rand is the minimal-standard generator; it turns a seed of 0 into 1 by itself.
    std::minstd_rand generator (seed % 2147483647u);
    std::vector<float> noise ((size_t) juce::jmax (0, numNoiseValues));
    // Subtracting the generator's minimum of 1 maps its lowest output to exactly -1.
    for (auto& value : noise)
        value = (float) (2.0 * (double) (generator() - 1) * std::ldexp (1.0, -31) - 1.0);

    // -60 dB gives a gain of 0.001; -100 dB or lower gives silence.
    const auto gain = level.value > -100.0f ? std::pow (10.0f, level.value / 20.0f) : 0.0f;
    const auto half = (int) ((float) burstSamples * 0.5f);
    // The two counts are rounded differently by the caller; any shortfall stays zero.
    const auto count = juce::jmin (burstSamples, (int) noise.size());

    for (int i = 0; i < count; ++i)
    {
        auto sample = noise[(size_t) i] * gain;
        // With 4 burst samples the factors are 1, 1, 1, 0.5; the divisor is at least 1 here.
        if (i >= half)
            sample *= 1.0f - (float) (i - half) / (float) (burstSamples - half);
        burst[(size_t) i] = sample;
    }

    return burst;
}
} // namespace KorvaneDigital::ModelHelpers
