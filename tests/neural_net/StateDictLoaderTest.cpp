/*
 * Tests the path from JSON text to a loaded LSTM and dense model: parsing, finding the weights in
 * the document, and copying them into the layers. Each stage is tested alone and then through the
 * call that joins them. Failures have to come back as results with a clear message, not as
 * exceptions, and a refused state dict has to leave the model's outputs unchanged. The fixture's
 * weights serve as the good input, which the failure cases then damage in one place.
 */
#include "NeuralNetTestHelpers.h"

#include <functional>

using namespace neural;
using namespace neural_test;
using json = nlohmann::json;

namespace
{
using SmallModel = ModelT<float, 1, 1, LSTMLayerT<float, 1, 6>, DenseT<float, 6, 1>>;

json fixtureStateDict()
{
    return loadFixture ("lstm_1in_6units.json").at ("state_dict");
}

// Resets first, because the LSTM keeps state between samples and an earlier run would otherwise
// change the result. The 16 inputs rise from 0 to 1.5, so the returned sequence depends on the
// recurrent weights as well as on the input weights.
std::vector<float> outputsOf (SmallModel& model)
{
    model.reset();
    std::vector<float> out;
    for (int step = 0; step < 16; ++step)
    {
        const float x = 0.1f * (float) step;
        out.push_back (model.forward (&x));
    }
    return out;
}
} // namespace

TEST (StateDictLoader, ExtractStateDictFindsTheWeights)
{
    // The JSON library reads a braced list of pairs that start with a string as an object, so a
    // real array has to be written with json::array.
    const json weights = { { "lin.weight", json::array ({ json::array ({ 1.0 }) }) } };
    const json nested = { { "model_data", { { "input_size", 1 } } }, { "state_dict", { { "rec.bias_ih_l0", 1 } } } };

    const struct
    {
        const char* name;
        json model;
        json expected; // null: the extraction fails
    } cases[] = {
        { "weights at top level", weights, weights },
        { "PyTorch key without prefix", { { "weight_ih_l0", 1 }, { "x", 2 } }, { { "weight_ih_l0", 1 }, { "x", 2 } } },
        { "state_dict member", nested, nested["state_dict"] },
        { "both: the top level wins", { { "rec.weight_ih_l0", 1 }, { "state_dict", { { "a", 1 } } } },
          { { "rec.weight_ih_l0", 1 }, { "state_dict", { { "a", 1 } } } } },
        { "neither", { { "model_data", 1 } }, nullptr },
        { "not an object", json::array ({ 1, 2 }), nullptr },
    };

    for (const auto& c : cases)
    {
        // A start value that no case expects: the comparison on success can hold only if the call
        // has written its result.
        json stateDict = "untouched";
        const auto result = extractStateDict (c.model, stateDict);
        if (c.expected.is_null())
        {
            EXPECT_EQ (result.getErrorMessage(), "Invalid JSON format (expected weights or state_dict)") << c.name;
        }
        else
        {
            EXPECT_TRUE (result.wasOk()) << c.name;
            EXPECT_EQ (stateDict, c.expected) << c.name;
        }
    }
}

TEST (StateDictLoader, ParseJsonReportsSyntaxErrorsWithoutThrowing)
{
    json out;
    // In turn: an object that breaks off, text that is no JSON, a number too large even for a
    // double, and a comment, which standard JSON does not have.
    for (const std::string text : { "{ \"a\": ", "not json", "[1e400]", "{ /* comment */ }" })
    {
        const auto result = parseJson (text.data(), text.size(), out);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_FALSE (result.getErrorMessage().isEmpty()) << text;
    }
    // No text at all has to fail like bad text.
    EXPECT_TRUE (parseJson (nullptr, 0, out).failed());

    const std::string valid = "{\"a\": [1, 2.5]}";
    ASSERT_TRUE (parseJson (valid.data(), valid.size(), out).wasOk());
    EXPECT_EQ (out["a"][1], 2.5);
}

TEST (StateDictLoader, BadWeightsFailClearlyAndKeepTheModel)
{
    SmallModel model;
    ASSERT_TRUE (loadRecurrentModel (fixtureStateDict(), model).wasOk());
    const auto reference = outputsOf (model);

    // The sizes follow from 6 units, 1 input and four gates: "weight_ih_l0" has 4 x 6 = 24 rows of
    // 1 value, "weight_hh_l0" has 24 rows of 6, and "lin.weight" has one row of 6. Erasing row 23
    // thus drops the last row. In the bias sum case both numbers fit a float, but the loader adds
    // the two biases, and 6.0e38 is above the limit of about 3.4e38.
    const struct
    {
        const char* change;
        std::function<void (json&)> apply;
        const char* message;
    } cases[] = {
        { "missing key", [] (json& d) { d.erase ("rec.weight_hh_l0"); }, "missing \"rec.weight_hh_l0\" in the state dict" },
        { "missing dense bias", [] (json& d) { d.erase ("lin.bias"); }, "missing \"lin.bias\"" },
        { "too few gate rows", [] (json& d) { d["rec.weight_ih_l0"].erase (23); }, "\"rec.weight_ih_l0\" has 23 rows, expected 24" },
        { "short recurrent row", [] (json& d) { d["rec.weight_hh_l0"][4].erase (0); }, "\"rec.weight_hh_l0[4]\" has 5 values, expected 6" },
        { "two inputs for a one-input model", [] (json& d) { for (auto& row : d["rec.weight_ih_l0"]) row.push_back (0.5); },
          "\"rec.weight_ih_l0[0]\" has 2 values, expected 1" },
        { "dense weights of the wrong width", [] (json& d) { d["lin.weight"][0].push_back (1.0); }, "\"lin.weight[0]\" has 7 values" },
        { "text instead of a number", [] (json& d) { d["lin.weight"][0][2] = "0.5"; }, "\"lin.weight[0]\" value 2 is not a number" },
        { "null instead of a number", [] (json& d) { d["rec.bias_hh_l0"][0] = nullptr; }, "\"rec.bias_hh_l0\" value 0 is not a number" },
        { "number beyond float range", [] (json& d) { d["rec.bias_ih_l0"][3] = 1.0e39; }, "\"rec.bias_ih_l0\" value 3 is not a finite float" },
        { "bias sum overflows", [] (json& d) { d["rec.bias_ih_l0"][1] = 3.0e38; d["rec.bias_hh_l0"][1] = 3.0e38; }, "value 1 is not a finite float" },
        { "scalar instead of an array", [] (json& d) { d["lin.bias"] = 0.5; }, "\"lin.bias\" is not an array" },
        { "state dict not an object", [] (json& d) { d = json::array(); }, "the state dict is not a JSON object" },
    };

    for (const auto& c : cases)
    {
        // Loaded anew for each case, so exactly one change is present.
        auto stateDict = fixtureStateDict();
        c.apply (stateDict);

        const auto result = loadRecurrentModel (stateDict, model);
        EXPECT_TRUE (result.failed()) << c.change;
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.change << ": " << result.getErrorMessage();
        // All 16 outputs are compared, and outputsOf resets the model first, so a difference can
        // come only from changed weights.
        EXPECT_EQ (outputsOf (model), reference) << c.change << " changed the model";
    }
}

TEST (StateDictLoader, LoadsLayersSeparatelyUnderAnyPrefix)
{
    // The same weights under other names, loaded layer by layer, give the same model.
    const auto original = fixtureStateDict();
    json renamed;
    // Both old prefixes, "rec." and "lin.", are four characters long, so substr (4) strips either:
    // "rec.bias_ih_l0" becomes "lstm.bias_ih_l0" and "lin.bias" becomes "out.bias". The loop needs
    // the named object, since items() refers to the JSON without keeping it alive.
    for (const auto& [key, value] : original.items())
        renamed[(key.rfind ("rec.", 0) == 0 ? "lstm." : "out.") + key.substr (4)] = value;

    SmallModel reference, separate;
    ASSERT_TRUE (loadRecurrentModel (fixtureStateDict(), reference).wasOk());
    ASSERT_TRUE (loadLSTMFromStateDict (renamed, separate.get<0>(), "lstm.").wasOk());
    ASSERT_TRUE (loadDenseFromStateDict (renamed, separate.get<1>(), "out.").wasOk());
    EXPECT_EQ (outputsOf (separate), outputsOf (reference));
}

TEST (StateDictLoader, LoadFromTextReportsTheFailingStage)
{
    // One text per stage: the first breaks off while parsing, the second parses but holds no
    // weights, and the third has a state dict that lacks the LSTM weights.
    const struct
    {
        const char* text;
        const char* message; // empty: loads
    } cases[] = {
        { "{ \"state_dict\": ", "parse error" },
        { "{ \"model_data\": { \"input_size\": 1 } }", "Invalid JSON format (expected weights or state_dict)" },
        { "{ \"state_dict\": { \"lin.weight\": [[1]] } }", "missing \"rec.weight_ih_l0\" in the state dict" },
    };

    SmallModel model;
    for (const auto& c : cases)
    {
        const std::string text = c.text;
        const auto result = loadRecurrentModelFromText (text.data(), text.size(), model);
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.text << ": " << result.getErrorMessage();
    }

    // The whole file as text, with the weights inside its "state_dict" member. The model that went
    // through the failed loads must still accept it.
    const auto valid = readFixtureText ("lstm_1in_6units.json");
    EXPECT_TRUE (loadRecurrentModelFromText (valid.data(), valid.size(), model).wasOk());
}
