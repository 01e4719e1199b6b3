/*
 * Picks the weight object out of a parsed model and reads LSTM and dense arrays from it into plain
 * weight structs. extractStateDict comes first, and its result is what readLSTMWeights and
 * readDenseWeights expect; both look up prefixed keys through readKey, which joins the member
 * search to a shape-checked array reader. Each fills a local struct and moves it to the caller at
 * the end, so failed reads leave `out` untouched.
 */
#include "neural_net/loaders/StateDictLoader.h"

#include <cmath>

namespace neural
{
using json_values::findMember;
using json_values::readMatrix;
using json_values::readVector;

juce::Result extractStateDict (const nlohmann::json& model, nlohmann::json& stateDict)
{
    try
    {
        if (model.is_object())
        {
            // One matching key is enough to take the whole object. Whether the other arrays exist
            // is found out later, when the readers ask for them.
            for (const char* key : { "weight_ih_l0", "weight_hh_l0", "rec.weight_ih_l0", "lin.weight" })
            {
                if (model.contains (key))
                {
                    stateDict = model;
                    return juce::Result::ok();
                }
            }

            // The member is copied without a look at its type; if it is not an object, the first
            // findMember on it fails.
            if (model.contains ("state_dict"))
            {
                stateDict = model["state_dict"];
                return juce::Result::ok();
            }
        }

        return juce::Result::fail ("Invalid JSON format (expected weights or state_dict)");
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("Exception parsing JSON: " + juce::String (e.what()));
    }
}

// Calls `read` with the value and its full key, which then serves as the name in error messages.
// When the key is missing, `read` is not called and the lookup failure is returned.
template <typename Reader>
static juce::Result readKey (const nlohmann::json& stateDict, const std::string& key, Reader&& read)
{
    const nlohmann::json* member = nullptr;
    auto result = findMember (stateDict, key.c_str(), "the state dict", member);
    return result.wasOk() ? read (*member, juce::String (key)) : result;
}

juce::Result readLSTMWeights (const nlohmann::json& stateDict, const std::string& prefix, int numInputs, int numUnits,
                              LSTMWeights& out)
{
    try
    {
        // Four gate blocks of numUnits rows each, so 40 units give 160 rows.
        const int gateRows = 4 * numUnits;
        std::vector<std::vector<float>> ih, hh;
        std::vector<float> biasIh, biasHh;

        // The braced list is evaluated in full, left to right, before the loop body first runs.
        // All four arrays are therefore read even if the first is bad, and the failure returned is
        // the earliest in the list.
        for (auto result : {
                 readKey (stateDict, prefix + "weight_ih_l0", [&] (auto& v, auto name) { return readMatrix (v, name, gateRows, numInputs, ih); }),
                 readKey (stateDict, prefix + "weight_hh_l0", [&] (auto& v, auto name) { return readMatrix (v, name, gateRows, numUnits, hh); }),
                 readKey (stateDict, prefix + "bias_ih_l0", [&] (auto& v, auto name) { return readVector (v, name, gateRows, biasIh); }),
                 readKey (stateDict, prefix + "bias_hh_l0", [&] (auto& v, auto name) { return readVector (v, name, gateRows, biasHh); }) })
        {
            if (result.failed())
                return result;
        }

        LSTMWeights w;
        w.inputWeights.assign ((size_t) numInputs, std::vector<float> ((size_t) gateRows));
        w.recurrentWeights.assign ((size_t) numUnits, std::vector<float> ((size_t) gateRows));
        w.bias.resize ((size_t) gateRows);

        // Swaps rows and columns: the file has one row per gate value, while the struct has one
        // row per input or unit. ih[5][2] becomes inputWeights[2][5].
        for (size_t row = 0; row < (size_t) gateRows; ++row)
        {
            for (size_t j = 0; j < (size_t) numInputs; ++j)
                w.inputWeights[j][row] = ih[row][j];
            for (size_t k = 0; k < (size_t) numUnits; ++k)
                w.recurrentWeights[k][row] = hh[row][k];
            // Both biases are finite by now, but their sum can still overflow, as 3e38 + 3e38 does
            // in a float, so it is tested again.
            w.bias[row] = biasIh[row] + biasHh[row];
            if (! std::isfinite (w.bias[row]))
                return juce::Result::fail ("\"" + juce::String (prefix) + "bias_ih_l0\" + \"" + juce::String (prefix) + "bias_hh_l0\" value "
                                           + juce::String ((int) row) + " is not a finite float");
        }

        out = std::move (w);
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("Exception reading LSTM weights: " + juce::String (e.what()));
    }
}

juce::Result readDenseWeights (const nlohmann::json& stateDict, const std::string& prefix, int numInputs, int numOutputs,
                               DenseWeights& out)
{
    try
    {
        DenseWeights w;
        // No transposing is needed here, since the file already holds one row per output.
        auto result = readKey (stateDict, prefix + "weight", [&] (auto& v, auto name) { return readMatrix (v, name, numOutputs, numInputs, w.weights); });
        // The bias is read only if the weights passed, so the first failure is the one returned.
        if (result.wasOk())
            result = readKey (stateDict, prefix + "bias", [&] (auto& v, auto name) { return readVector (v, name, numOutputs, w.bias); });
        if (result.wasOk())
            out = std::move (w);
        return result;
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("Exception reading dense weights: " + juce::String (e.what()));
    }
}
} // namespace neural
