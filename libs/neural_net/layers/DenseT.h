#pragma once

#include "neural_net/layers/Denormals.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

namespace neural
{
/** A fully connected layer with bias: out = W in + b, W of Out rows and In columns. Stateless;
    forward() allocates nothing. The setters must not run while another thread calls forward(). */
template <typename T, int InSize, int OutSize>
class DenseT
{
    static_assert (std::is_same_v<T, float>, "the layers compute in float");
    static_assert (InSize > 0 && OutSize > 0, "a dense layer needs inputs and outputs");

public:
    static constexpr int inSize = InSize;
    static constexpr int outSize = OutSize;

    DenseT()
    {
        columns.fill (0.0f);
        bias.fill (0.0f);
        outs.fill (0.0f);
    }

    void reset() noexcept {}

    void copyStateFrom (const DenseT& other) noexcept { outs = other.outs; }

    void forward (const float* input) noexcept
    {
        if constexpr (OutSize == 1)
        {
            // A dot product: eight partial sums keep the additions independent.
            constexpr int whole = InSize / 8 * 8;
            float partial[8] = {};
            for (int j = 0; j < whole; j += 8)
                for (int k = 0; k < 8; ++k)
                    partial[k] += columns[(size_t) (j + k)] * input[j + k];

            float tail = 0.0f;
            for (int j = whole; j < InSize; ++j)
                tail += columns[(size_t) j] * input[j];

            outs[0] = bias[0] + tail + (((partial[0] + partial[4]) + (partial[1] + partial[5]))
                                        + ((partial[2] + partial[6]) + (partial[3] + partial[7])));
        }
        else
        {
            std::copy (bias.begin(), bias.end(), outs.begin());
            for (int j = 0; j < InSize; ++j)
            {
                const float v = input[j];
                const float* column = columns.data() + j * OutSize;
                for (int k = 0; k < OutSize; ++k)
                    outs[(size_t) k] += v * column[k];
            }
        }
    }

    const float* getOutputs() const noexcept { return outs.data(); }

    /** Weights as PyTorch stores them: OutSize rows of InSize values. Returns false, changing
        nothing, when the shape is wrong. */
    bool setWeights (const std::vector<std::vector<float>>& outByIn)
    {
        if (outByIn.size() != (size_t) OutSize
            || ! std::all_of (outByIn.begin(), outByIn.end(), [] (const auto& row) { return row.size() == (size_t) InSize; }))
            return false;

        for (int k = 0; k < OutSize; ++k)
            for (int j = 0; j < InSize; ++j)
                columns[(size_t) (j * OutSize + k)] = withoutDenormal (outByIn[(size_t) k][(size_t) j]);
        return true;
    }

    /** The weights by input: InSize columns of OutSize values, column j holding input j's. */
    const float* getColumns() const noexcept { return columns.data(); }
    const float* getBias() const noexcept { return bias.data(); }

    /** OutSize bias values. Returns false, changing nothing, on a wrong size. */
    bool setBias (const std::vector<float>& newBias)
    {
        if (newBias.size() != (size_t) OutSize)
            return false;

        std::transform (newBias.begin(), newBias.end(), bias.begin(), withoutDenormal);
        return true;
    }

private:
    alignas (32) std::array<float, (size_t) (InSize * OutSize)> columns; // column j: the weights of input j
    alignas (32) std::array<float, (size_t) OutSize> bias;
    alignas (32) std::array<float, (size_t) OutSize> outs;
};
} // namespace neural
