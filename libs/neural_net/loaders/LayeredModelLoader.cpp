/*
 * Checks a layered model document against the dense layer shapes the model expects and converts
 * its weights to one DenseWeights per layer. readLayeredDenseWeights compares the input size and
 * the layer count, then calls readLayer for each entry with the shape at the same index. Results
 * gather in local variables and reach the caller only when the last layer has passed, so a bad
 * layer at the end discards the good ones before it.
 */
#include "neural_net/loaders/LayeredModelLoader.h"

namespace neural
{
using json_values::findMember;
using json_values::readMatrix;
using json_values::readVector;

// The last entry of a Keras-style shape such as [null, 16].
static juce::Result readShapeSize (const nlohmann::json& shape, const juce::String& what, int& size)
{
    // The test for an empty array must come before back(), which needs at least one element.
    // Entries ahead of the last, such as the null, are not looked at.
    if (! shape.is_array() || shape.empty() || ! shape.back().is_number_integer())
        return juce::Result::fail ("\"" + what + "\" must be an array ending in an integer");

    size = (int) shape.back().get<long long>();
    return juce::Result::ok();
}

// Checks type, activation and shape before the weights, so a layer that does not fit the model is
// reported as such and not as an array of the wrong length.
static juce::Result readLayer (const nlohmann::json& layer, const juce::String& name, const DenseLayerShape& expected,
                               DenseWeights& out)
{
    const nlohmann::json* member = nullptr;

    if (auto r = findMember (layer, "type", name, member); r.failed())
        return r;
    if (! member->is_string() || member->get<std::string>() != "dense")
        return juce::Result::fail (name + ": unsupported layer type " + juce::String (member->dump()) + ", expected \"dense\"");

    if (auto r = findMember (layer, "activation", name, member); r.failed())
        return r;
    // An empty activation is expected when no tanh layer follows, so the member must be present
    // even then: leaving it out fails in findMember.
    const juce::String wanted = expected.tanhAfter ? "tanh" : "";
    if (! member->is_string() || juce::String (member->get<std::string>()) != wanted)
        return juce::Result::fail (name + ": activation " + juce::String (member->dump()) + " does not match the model, expected \""
                                   + wanted + "\"");

    if (auto r = findMember (layer, "shape", name, member); r.failed())
        return r;
    int outputs = 0;
    if (auto r = readShapeSize (*member, name + ".shape", outputs); r.failed())
        return r;
    if (outputs != expected.numOutputs)
        return juce::Result::fail (name + " has " + juce::String (outputs) + " outputs, expected " + juce::String (expected.numOutputs));

    if (auto r = findMember (layer, "weights", name, member); r.failed())
        return r;
    // Exactly two elements are required, which makes the [0] and [1] below valid.
    if (! member->is_array() || member->size() != 2)
        return juce::Result::fail ("\"" + name + ".weights\" must hold a kernel and a bias");

    std::vector<std::vector<float>> kernel;
    DenseWeights w;
    // The kernel has one row per input, so inputs are passed as the row count and outputs as the
    // column count, the reverse of the layout in `out`.
    if (auto r = readMatrix ((*member)[0], name + ".weights[0]", expected.numInputs, expected.numOutputs, kernel); r.failed())
        return r;
    if (auto r = readVector ((*member)[1], name + ".weights[1]", expected.numOutputs, w.bias); r.failed())
        return r;

    // Transposes to one row per output. With 2 inputs and 3 outputs, kernel[1][2], the weight from
    // input 1 to output 2, lands in weights[2][1].
    w.weights.assign ((size_t) expected.numOutputs, std::vector<float> ((size_t) expected.numInputs));
    for (size_t j = 0; j < (size_t) expected.numInputs; ++j)
        for (size_t k = 0; k < (size_t) expected.numOutputs; ++k)
            w.weights[k][j] = kernel[j][k];

    out = std::move (w);
    return juce::Result::ok();
}

juce::Result readLayeredDenseWeights (const nlohmann::json& root, int numModelInputs,
                                      const std::vector<DenseLayerShape>& expected, std::vector<DenseWeights>& out)
{
    try
    {
        const nlohmann::json* member = nullptr;

        if (auto r = findMember (root, "in_shape", "the model file", member); r.failed())
            return r;
        int inputs = 0;
        if (auto r = readShapeSize (*member, "in_shape", inputs); r.failed())
            return r;
        if (inputs != numModelInputs)
            return juce::Result::fail ("the model file has " + juce::String (inputs) + " inputs, expected " + juce::String (numModelInputs));

        if (auto r = findMember (root, "layers", "the model file", member); r.failed())
            return r;
        // Entries are paired with `expected` by index, so the counts must be equal. Tanh layers
        // have no entry of their own: dense, tanh, dense makes two.
        if (! member->is_array() || member->size() != expected.size())
            return juce::Result::fail ("\"layers\" must be an array of " + juce::String ((int) expected.size()) + " layers");

        std::vector<DenseWeights> layers (expected.size());
        for (size_t index = 0; index < expected.size(); ++index)
            if (auto r = readLayer ((*member)[index], "layers[" + juce::String ((int) index) + "]", expected[index], layers[index]); r.failed())
                return r;

        out = std::move (layers);
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("Exception reading layered model: " + juce::String (e.what()));
    }
}
} // namespace neural
