/*
 * Shared tools for the neural network tests: they read JSON fixtures from disk, compare a model
 * with recorded outputs, fill LSTM layers with repeatable random weights and list the kernels that
 * the processor supports. File and parse errors are reported as test failures inside the helpers,
 * which then still return a value.
 */
#pragma once

#include "neural_net/NeuralNet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace neural_test
{
inline std::string readFixtureText (const std::string& name)
{
    std::ifstream file (std::string (NEURAL_NET_FIXTURES_DIR) + "/" + name);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string. The caller goes on after the failure.
    EXPECT_TRUE (file.good()) << "missing fixture " << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline nlohmann::json loadFixture (const std::string& name)
{
    const auto content = readFixtureText (name);

    nlohmann::json json;
    const auto result = neural::parseJson (content.data(), content.size(), json);
    EXPECT_TRUE (result.wasOk()) << name << ": " << result.getErrorMessage();
    return json;
}

/** Runs `model` over the fixture's "test_input" and returns the largest deviation from its
    "test_output". */
template <typename Model>
float largestDeviation (Model& model, const nlohmann::json& fixture)
{
    const auto& inputs = fixture.at ("test_input");
    const auto& expected = fixture.at ("test_output");
    float worst = 0.0f;

    // The steps run in order without a reset between them, so a recurrent model carries its state
    // along the recorded sequence.
    for (size_t step = 0; step < inputs.size(); ++step)
    {
        float in[Model::inSize];
        for (int k = 0; k < Model::inSize; ++k)
            in[k] = inputs[step][(size_t) k].get<float>();

        worst = std::max (worst, std::abs (model.forward (in) - expected[step].get<float>()));
    }
    return worst;
}

/** Random weights of PyTorch's default scale for an LSTM layer. */
template <typename LSTMLayer>
void randomiseWeights (LSTMLayer& layer, unsigned seed)
{
    std::mt19937 rng (seed);
    // For 16 units the weights lie between -0.25 and 0.25.
    const float scale = 1.0f / std::sqrt ((float) LSTMLayer::outSize);
    std::uniform_real_distribution<float> dist (-scale, scale);
    // The generator is captured by reference, so each matrix continues the same random sequence.
    // Changing the order of the calls below changes the weights that a seed gives.
    auto matrix = [&] (int rows, int cols) {
        std::vector<std::vector<float>> m ((size_t) rows, std::vector<float> ((size_t) cols));
        for (auto& row : m)
            for (auto& v : row)
                v = dist (rng);
        return m;
    };

    // Four blocks of columns, one per LSTM gate: with 2 inputs and 40 units the matrices are 2 x
    // 160 and 40 x 160, and the bias has 160 values.
    layer.setWVals (matrix (LSTMLayer::inSize, 4 * LSTMLayer::outSize));
    layer.setUVals (matrix (LSTMLayer::outSize, 4 * LSTMLayer::outSize));
    layer.setBVals (matrix (1, 4 * LSTMLayer::outSize)[0]);
}

/** The kernels this processor can run: baseline always, AVX2/FMA and AVX-512 when present. */
inline std::vector<neural::Kernel> availableKernels()
{
    std::vector<neural::Kernel> kernels { neural::Kernel::baseline };
    if (neural::cpuHasAvx2AndFma())
        kernels.push_back (neural::Kernel::avx2);
    if (neural::cpuHasAvx512())
        kernels.push_back (neural::Kernel::avx512);
    return kernels;
}

inline const char* kernelName (neural::Kernel kernel)
{
    switch (kernel)
    {
        case neural::Kernel::baseline: return "baseline";
        case neural::Kernel::avx2:     return "avx2";
        case neural::Kernel::avx512:   return "avx512";
        default:                       return "automatic";
    }
}
} // namespace neural_test
