#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace neural
{
/** A chain of compile-time layers, run one time step at a time:
        using AmpModel = ModelT<float, 2, 1, LSTMLayerT<float, 2, 40>, DenseT<float, 40, 1>>;
    Each layer's input size must equal the previous layer's output size.

    forward() allocates nothing, locks nothing and throws nothing. A step whose result is not
    finite resets every layer and yields zeros, so one bad sample cannot poison the stream.
*/
template <typename T, int InSize, int OutSize, typename... Layers>
class ModelT
{
    static_assert (std::is_same_v<T, float>, "the layers compute in float");
    static_assert (sizeof... (Layers) > 0, "a model needs at least one layer");

    using LayerTuple = std::tuple<Layers...>;

    template <std::size_t... I>
    static constexpr bool sizesChain (std::index_sequence<I...>)
    {
        return ((std::tuple_element_t<I, LayerTuple>::outSize == std::tuple_element_t<I + 1, LayerTuple>::inSize) && ...);
    }

    static_assert (std::tuple_element_t<0, LayerTuple>::inSize == InSize, "the first layer must take the model's inputs");
    static_assert (std::tuple_element_t<sizeof... (Layers) - 1, LayerTuple>::outSize == OutSize, "the last layer must give the model's outputs");
    static_assert (sizesChain (std::make_index_sequence<sizeof... (Layers) - 1>()), "each layer must take the previous layer's outputs");

public:
    static constexpr std::size_t numLayers = sizeof... (Layers);
    static constexpr int inSize = InSize;
    static constexpr int outSize = OutSize;

    template <std::size_t Index>
    using LayerType = std::tuple_element_t<Index, LayerTuple>;

    ModelT() { outs.fill (0.0f); }

    template <std::size_t Index>
    auto& get() noexcept { return std::get<Index> (layers); }

    template <std::size_t Index>
    const auto& get() const noexcept { return std::get<Index> (layers); }

    /** Clears the state of every layer. */
    void reset() noexcept
    {
        std::apply ([] (auto&... layer) { (layer.reset(), ...); }, layers);
        outs.fill (0.0f);
    }

    /** Takes over another model's state, layer by layer: a model with the same weights then
        gives the same outputs as `other` from here on. Allocates nothing. */
    void copyStateFrom (const ModelT& other) noexcept
    {
        copyLayerStates (other, std::make_index_sequence<numLayers>());
        outs = other.outs;
    }

    /** One time step over InSize inputs; returns the first output. */
    T forward (const T* input) noexcept
    {
        runLayers (input, std::make_index_sequence<numLayers>());

        const float* last = std::get<numLayers - 1> (layers).getOutputs();
        bool finite = true;
        for (int k = 0; k < OutSize; ++k)
        {
            outs[(size_t) k] = last[k];
            finite = finite && std::isfinite (last[k]);
        }

        if (! finite)
            reset();

        return outs[0];
    }

    /** The OutSize outputs of the latest step. */
    const T* getOutputs() const noexcept { return outs.data(); }

private:
    LayerTuple layers;
    std::array<float, (size_t) OutSize> outs;

    template <std::size_t... I>
    void copyLayerStates (const ModelT& other, std::index_sequence<I...>) noexcept
    {
        (std::get<I> (layers).copyStateFrom (std::get<I> (other.layers)), ...);
    }

    template <std::size_t... I>
    void runLayers (const float* input, std::index_sequence<I...>) noexcept
    {
        const float* next = input;
        ((std::get<I> (layers).forward (next), next = std::get<I> (layers).getOutputs()), ...);
    }
};
} // namespace neural
