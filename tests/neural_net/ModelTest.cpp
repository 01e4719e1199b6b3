/*
 * Checks a model's forward pass against reference outputs and its behaviour on NaN and infinity.
 * Networks are either filled from the fixture or given seeded random weights, and the recovery
 * tests compare a model that has seen a bad sample with one, or with an earlier result, that has
 * not.
 */
#include "NeuralNetTestHelpers.h"

#include <limits>

using namespace neural;
using namespace neural_test;

namespace
{
using DriveNetwork = ModelT<float, 2, 1,
                            DenseT<float, 2, 16>, TanhActivationT<float, 16>,
                            DenseT<float, 16, 16>, TanhActivationT<float, 16>,
                            DenseT<float, 16, 1>>;
}

TEST (Model, DenseTanhNetworkMatchesPyTorch)
{
    const auto fixture = loadFixture ("drive_network.json");
    DriveNetwork network;
    const auto result = loadLayeredModel (fixture, network);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_LT (largestDeviation (network, fixture), 1.0e-5f);
}

TEST (Model, NonFiniteResultGivesZeroAndResets)
{
    const auto fixture = loadFixture ("drive_network.json");
    DriveNetwork network;
    ASSERT_TRUE (loadLayeredModel (fixture, network).wasOk());

    const float good[2] = { 0.25f, -0.5f };
    const float expected = network.forward (good);

    // One NaN input is enough: it enters the sums of the first dense layer and spreads through the
    // later ones.
    const float nan[2] = { 0.1f, std::numeric_limits<float>::quiet_NaN() };
    EXPECT_EQ (network.forward (nan), 0.0f);
    EXPECT_EQ (network.getOutputs()[0], 0.0f);
    EXPECT_EQ (network.forward (good), expected);

    // Infinity saturates the tanh layers: a finite result.
    const float inf[2] = { std::numeric_limits<float>::infinity(), 0.0f };
    EXPECT_TRUE (std::isfinite (network.forward (inf)));
}

TEST (Model, RecurrentModelRecoversFromANonFiniteSample)
{
    // The LSTM clears itself on the bad sample; the dense layer then sees zeros and the model
    // output stays finite.
    ModelT<float, 1, 1, LSTMLayerT<float, 1, 8>, DenseT<float, 8, 1>> model, fresh;
    // The same seed gives both models identical LSTM weights, so they can differ in state alone.
    randomiseWeights (model.get<0>(), 9);
    randomiseWeights (fresh.get<0>(), 9);
    ASSERT_TRUE (model.get<1>().setBias ({ 0.125f }));
    ASSERT_TRUE (fresh.get<1>().setBias ({ 0.125f }));

    const float loud = 2.0f, nan = std::numeric_limits<float>::quiet_NaN();
    for (int step = 0; step < 10; ++step)
        model.forward (&loud);

    // With zeros from the LSTM the dense kernel adds nothing and the bias 0.125 is left, a value
    // that float holds exactly.
    EXPECT_EQ (model.forward (&nan), 0.125f);
    // The fresh model never saw the ten loud samples above. Equal outputs therefore show that the
    // NaN cleared the whole history, not just the bad step.
    for (int step = 0; step < 10; ++step)
        EXPECT_EQ (model.forward (&loud), fresh.forward (&loud));
}
