#pragma once

#include "neural_net/loaders/JsonValues.h"

#include <string>

/** Loading of PyTorch state dicts: a one-layer LSTM named "rec" followed by a linear layer
    named "lin", with the arrays as PyTorch stores them (N inputs, H cells, gate blocks of H rows
    in the order input, forget, cell, output):
        "rec.weight_ih_l0"  4H rows of N     "rec.bias_ih_l0"  4H
        "rec.weight_hh_l0"  4H rows of H     "rec.bias_hh_l0"  4H
        "lin.weight"        1 row of H       "lin.bias"        1
    Every shape is checked and every value must be a finite float. Nothing throws; on failure
    the layers keep the weights they had. Loading must not overlap forward() on another thread. */
namespace neural
{
/** Finds the weights in a parsed model file: the object itself when it holds any of
    "weight_ih_l0", "weight_hh_l0", "rec.weight_ih_l0" or "lin.weight" at its top level, else its
    "state_dict" member. */
juce::Result extractStateDict (const nlohmann::json& model, nlohmann::json& stateDict);

struct LSTMWeights
{
    std::vector<std::vector<float>> inputWeights;     // N rows of 4H (weight_ih transposed)
    std::vector<std::vector<float>> recurrentWeights; // H rows of 4H (weight_hh transposed)
    std::vector<float> bias;                          // bias_ih + bias_hh, 4H
};

struct DenseWeights
{
    std::vector<std::vector<float>> weights; // Out rows of In
    std::vector<float> bias;                 // Out
};

/** Reads `prefix` + "weight_ih_l0", "weight_hh_l0", "bias_ih_l0" and "bias_hh_l0". */
juce::Result readLSTMWeights (const nlohmann::json& stateDict, const std::string& prefix, int numInputs, int numUnits,
                              LSTMWeights& out);

/** Reads `prefix` + "weight" and "bias". */
juce::Result readDenseWeights (const nlohmann::json& stateDict, const std::string& prefix, int numInputs, int numOutputs,
                               DenseWeights& out);

template <typename LSTMLayer>
void applyWeights (LSTMLayer& layer, const LSTMWeights& w)
{
    layer.setWVals (w.inputWeights);
    layer.setUVals (w.recurrentWeights);
    layer.setBVals (w.bias);
    layer.reset();
}

template <typename DenseLayer>
void applyWeights (DenseLayer& layer, const DenseWeights& w)
{
    layer.setWeights (w.weights);
    layer.setBias (w.bias);
}

/** Loads an LSTM layer from `prefix` + "weight_ih_l0" etc. and clears its state. */
template <typename LSTMLayer>
juce::Result loadLSTMFromStateDict (const nlohmann::json& stateDict, LSTMLayer& layer, const std::string& prefix = "rec.")
{
    LSTMWeights w;
    const auto result = readLSTMWeights (stateDict, prefix, LSTMLayer::inSize, LSTMLayer::outSize, w);
    if (result.wasOk())
        applyWeights (layer, w);
    return result;
}

/** Loads a dense layer from `prefix` + "weight" and `prefix` + "bias". */
template <typename DenseLayer>
juce::Result loadDenseFromStateDict (const nlohmann::json& stateDict, DenseLayer& layer, const std::string& prefix = "lin.")
{
    DenseWeights w;
    const auto result = readDenseWeights (stateDict, prefix, DenseLayer::inSize, DenseLayer::outSize, w);
    if (result.wasOk())
        applyWeights (layer, w);
    return result;
}

/** Loads a model made of an LSTM layer (get<0>) and a dense layer (get<1>) from "rec." and
    "lin." keys; either both layers are loaded or neither changes. Clears the model's state. */
template <typename Model>
juce::Result loadRecurrentModel (const nlohmann::json& stateDict, Model& model)
{
    using LSTMLayer = std::decay_t<decltype (model.template get<0>())>;
    using DenseLayer = std::decay_t<decltype (model.template get<1>())>;

    LSTMWeights lstm;
    DenseWeights dense;
    auto result = readLSTMWeights (stateDict, "rec.", LSTMLayer::inSize, LSTMLayer::outSize, lstm);
    if (result.wasOk())
        result = readDenseWeights (stateDict, "lin.", DenseLayer::inSize, DenseLayer::outSize, dense);
    if (result.failed())
        return result;

    applyWeights (model.template get<0>(), lstm);
    applyWeights (model.template get<1>(), dense);
    model.reset();
    return result;
}
/** Parses the text of a model file (an amplifier or pedal model: the state dict at top level or
    under "state_dict") and loads it into an LSTM + dense model as loadRecurrentModel() does. */
template <typename Model>
juce::Result loadRecurrentModelFromText (const char* data, size_t size, Model& model)
{
    nlohmann::json root, stateDict;
    auto result = parseJson (data, size, root);
    if (result.wasOk())
        result = extractStateDict (root, stateDict);
    if (result.wasOk())
        result = loadRecurrentModel (stateDict, model);
    return result;
}
} // namespace neural
