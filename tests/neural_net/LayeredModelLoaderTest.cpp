/*
 * Loads a good layered JSON model once, takes the network's output for a fixed input as reference,
 * and then feeds the same network one damaged file after another. Each load has to fail with a
 * message that names the fault, and the output afterwards has to equal the reference, so a refused
 * file leaves the weights in use as they were.
 */
#include "NeuralNetTestHelpers.h"

#include <functional>

using namespace neural;
using namespace neural_test;
using json = nlohmann::json;

namespace
{
using DriveNetwork = ModelT<float, 2, 1,
                            DenseT<float, 2, 16>, TanhActivationT<float, 16>,
                            DenseT<float, 16, 16>, TanhActivationT<float, 16>,
                            DenseT<float, 16, 1>>;

float outputOf (DriveNetwork& network)
{
    const float in[2] = { 0.3f, -0.2f };
    return network.forward (in);
}
} // namespace

TEST (LayeredModelLoader, BadFilesFailClearlyAndKeepTheModel)
{
    const auto fixture = loadFixture ("drive_network.json");
    DriveNetwork network;
    ASSERT_TRUE (loadLayeredModel (fixture, network).wasOk());
    const float reference = outputOf (network);

    // The file counts three layers where DriveNetwork has five, because a tanh is stored as the
    // "activation" of the dense layer before it. Hence erasing index 2 removes the last dense
    // layer, and a "tanh" there has no matching layer in the type. The weight -1.0e300 fits a
    // double but not a float, whose limit is about 3.4e38, so it passes as JSON and fails on
    // conversion.
    const struct
    {
        const char* change;
        std::function<void (json&)> apply;
        // A part of the expected text; the loader may say more around it.
        const char* message;
    } cases[] = {
        { "three inputs", [] (json& f) { f["in_shape"][1] = 3; }, "the model file has 3 inputs, expected 2" },
        { "no in_shape", [] (json& f) { f.erase ("in_shape"); }, "missing \"in_shape\" in the model file" },
        { "in_shape not a shape", [] (json& f) { f["in_shape"] = "2"; }, "\"in_shape\" must be an array ending in an integer" },
        { "no layers", [] (json& f) { f.erase ("layers"); }, "missing \"layers\"" },
        { "a layer too few", [] (json& f) { f["layers"].erase (2); }, "\"layers\" must be an array of 3 layers" },
        { "recurrent layer", [] (json& f) { f["layers"][1]["type"] = "lstm"; }, "layers[1]: unsupported layer type \"lstm\"" },
        { "other activation", [] (json& f) { f["layers"][0]["activation"] = "relu"; }, "layers[0]: activation \"relu\" does not match" },
        { "activation missing from the model", [] (json& f) { f["layers"][2]["activation"] = "tanh"; }, "layers[2]: activation \"tanh\"" },
        { "no activation", [] (json& f) { f["layers"][1].erase ("activation"); }, "missing \"activation\" in layers[1]" },
        { "wrong width", [] (json& f) { f["layers"][1]["shape"][1] = 8; }, "layers[1] has 8 outputs, expected 16" },
        { "kernel row missing", [] (json& f) { f["layers"][1]["weights"][0].erase (0); }, "\"layers[1].weights[0]\" has 15 rows, expected 16" },
        { "bias too short", [] (json& f) { f["layers"][2]["weights"][1] = json::array(); }, "\"layers[2].weights[1]\" has 0 values, expected 1" },
        { "bias missing", [] (json& f) { f["layers"][0]["weights"].erase (1); }, "must hold a kernel and a bias" },
        { "text in the kernel", [] (json& f) { f["layers"][0]["weights"][0][1][3] = "x"; }, "\"layers[0].weights[0][1]\" value 3 is not a number" },
        { "overflowing weight", [] (json& f) { f["layers"][2]["weights"][0][5][0] = -1.0e300; }, "value 0 is not a finite float" },
        { "not an object", [] (json& f) { f = json::array(); }, "the model file is not a JSON object" },
    };

    for (const auto& c : cases)
    {
        // A fresh copy, so that the changes of earlier cases do not add up.
        auto file = fixture;
        c.apply (file);

        const auto result = loadLayeredModel (file, network);
        EXPECT_TRUE (result.failed()) << c.change;
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.change << ": " << result.getErrorMessage();
        // Exact comparison is right here: the network has no recurrent layer, so the same weights
        // and input give the same float.
        EXPECT_EQ (outputOf (network), reference) << c.change << " changed the model";
    }
}
