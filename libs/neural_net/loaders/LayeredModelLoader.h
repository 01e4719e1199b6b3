#pragma once

#include "neural_net/layers/DenseT.h"
#include "neural_net/layers/TanhActivationT.h"
#include "neural_net/loaders/StateDictLoader.h"

#include <tuple>
#include <type_traits>
#include <utility>

/** Loading of dense networks from the layered JSON format:
        { "in_shape": [null, N],
          "layers": [ { "type": "dense", "activation": "tanh" or "", "shape": [null, Out],
                        "weights": [ kernel: In rows of Out values, bias: Out values ] }, ... ] }
    The kernel is stored input-major (row j holds the weights of input j to every output). Each
    dense layer of the model is one entry of "layers", and its "activation" must say whether the
    model has a tanh layer right after it. Every shape is checked and every value must be a
    finite float. Nothing throws; on failure the model keeps the weights it had. */
namespace neural
{
struct DenseLayerShape
{
    int numInputs = 0;
    int numOutputs = 0;
    bool tanhAfter = false;
};

/** Reads and checks the whole file against the expected layer shapes; `out` gets one entry per
    dense layer, weights as Out rows of In. */
juce::Result readLayeredDenseWeights (const nlohmann::json& root, int numModelInputs,
                                      const std::vector<DenseLayerShape>& expected, std::vector<DenseWeights>& out);

namespace layered_detail
{
    template <typename Layer> struct IsDense : std::false_type {};
    template <int In, int Out> struct IsDense<DenseT<float, In, Out>> : std::true_type {};
    template <typename Layer> struct IsTanh : std::false_type {};
    template <int Size> struct IsTanh<TanhActivationT<float, Size>> : std::true_type {};

    template <typename Tuple, std::size_t... I>
    std::vector<DenseLayerShape> denseShapes (std::index_sequence<I...>)
    {
        constexpr std::size_t count = sizeof... (I);
        std::vector<DenseLayerShape> shapes;
        auto visit = [&] (auto index) {
            using Layer = std::tuple_element_t<decltype (index)::value, Tuple>;
            static_assert (IsDense<Layer>::value || IsTanh<Layer>::value,
                           "the layered format holds dense layers and tanh activations only");
            if constexpr (IsDense<Layer>::value)
            {
                constexpr std::size_t next = decltype (index)::value + 1;
                bool tanhAfter = false;
                if constexpr (next < count)
                    tanhAfter = IsTanh<std::tuple_element_t<next, Tuple>>::value;
                shapes.push_back ({ Layer::inSize, Layer::outSize, tanhAfter });
            }
        };
        (visit (std::integral_constant<std::size_t, I>()), ...);
        return shapes;
    }
}

/** Loads every dense layer of `model` (a ModelT of DenseT and TanhActivationT layers) from the
    layered JSON format; either all layers are loaded or none changes. */
template <typename Model, std::size_t... I>
juce::Result loadLayeredModel (const nlohmann::json& root, Model& model, std::index_sequence<I...>)
{
    using Layers = std::tuple<std::decay_t<decltype (model.template get<I>())>...>;

    try
    {
        std::vector<DenseWeights> weights;
        const auto result = readLayeredDenseWeights (root, Model::inSize,
                                                     layered_detail::denseShapes<Layers> (std::index_sequence<I...>()), weights);
        if (result.failed())
            return result;

        std::size_t denseIndex = 0;
        auto apply = [&] (auto& layer) {
            if constexpr (layered_detail::IsDense<std::decay_t<decltype (layer)>>::value)
                applyWeights (layer, weights[denseIndex++]);
        };
        (apply (model.template get<I>()), ...);
        model.reset();
        return result;
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("Exception loading layered model: " + juce::String (e.what()));
    }
}

template <typename Model>
juce::Result loadLayeredModel (const nlohmann::json& root, Model& model)
{
    return loadLayeredModel (root, model, std::make_index_sequence<Model::numLayers>());
}
} // namespace neural
