#include "NeuralNetTestHelpers.h"

#include <cfloat>
#include <functional>
#include <limits>

using namespace neural;
using namespace neural_test;

namespace
{
template <int In, int Units, SampleRateCorrection Correction = SampleRateCorrection::none>
using RecurrentModel = ModelT<float, In, 1, LSTMLayerT<float, In, Units, Correction>, DenseT<float, Units, 1>>;

/** Loads a PyTorch fixture into Model, runs it with the given kernel and recurrent delay (0: a
    model without sample-rate correction) and returns the largest deviation from PyTorch. */
template <typename Model>
float deviationFromPyTorch (const std::string& fixtureName, Kernel kernel, int delay)
{
    const auto text = readFixtureText (fixtureName);
    auto model = std::make_unique<Model>();
    const auto result = loadRecurrentModelFromText (text.data(), text.size(), *model);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    if constexpr (Model::template LayerType<0>::sampleRateCorrection == SampleRateCorrection::integerDelay)
        model->template get<0>().prepare (delay);
    model->template get<0>().setKernel (kernel);
    return largestDeviation (*model, loadFixture (fixtureName));
}

/** Largest difference between the baseline kernel and `kernel` on a random two-input layer. */
template <int Units>
float largestKernelDifference (Kernel kernel)
{
    LSTMLayerT<float, 2, Units> reference, other;
    randomiseWeights (reference, Units);
    randomiseWeights (other, Units);
    reference.setKernel (Kernel::baseline);
    other.setKernel (kernel);
    EXPECT_EQ (other.getKernel(), kernel);

    float worst = 0.0f;
    for (int step = 0; step < 1000; ++step)
    {
        const float in[2] = { 1.2f * std::sin (0.05f * (float) step), 0.5f };
        reference.forward (in);
        other.forward (in);
        for (int k = 0; k < Units; ++k)
            worst = std::max (worst, std::abs (reference.getOutputs()[k] - other.getOutputs()[k]));
    }
    return worst;
}
} // namespace

TEST (LSTMLayer, MatchesPyTorchForEveryKernel)
{
    const struct
    {
        const char* name;
        std::function<float (Kernel)> deviation;
    } cases[] = {
        { "1 input, 6 cells", [] (Kernel k) { return deviationFromPyTorch<RecurrentModel<1, 6>> ("lstm_1in_6units.json", k, 0); } },
        { "2 inputs, 20 cells", [] (Kernel k) { return deviationFromPyTorch<RecurrentModel<2, 20>> ("lstm_2in_20units.json", k, 0); } },
        { "delay 3", [] (Kernel k) {
              return deviationFromPyTorch<RecurrentModel<1, 12, SampleRateCorrection::integerDelay>> ("lstm_1in_12units_delay3.json", k, 3); } },
        { "delay 1 is the ordinary LSTM", [] (Kernel k) {
              return deviationFromPyTorch<RecurrentModel<1, 6, SampleRateCorrection::integerDelay>> ("lstm_1in_6units.json", k, 1); } },
    };

    for (const auto& c : cases)
        for (auto kernel : availableKernels())
            EXPECT_LT (c.deviation (kernel), 1.0e-5f) << c.name << ", " << kernelName (kernel);

    // The delayed fixture really depends on the delay.
    EXPECT_GT ((deviationFromPyTorch<RecurrentModel<1, 12, SampleRateCorrection::integerDelay>> ("lstm_1in_12units_delay3.json", Kernel::automatic, 2)),
               1.0e-3f);
}

TEST (LSTMLayer, ResetAndPrepareRestartFromAClearedState)
{
    LSTMLayerT<float, 1, 12, SampleRateCorrection::integerDelay> layer;
    randomiseWeights (layer, 7);
    layer.prepare (2);

    auto run = [&layer] {
        std::vector<float> outputs;
        for (int step = 0; step < 64; ++step)
        {
            const float x = std::sin (0.3f * (float) step);
            layer.forward (&x);
            outputs.push_back (layer.getOutputs()[5]);
        }
        return outputs;
    };

    const auto first = run();
    layer.reset();
    EXPECT_EQ (run(), first);
    layer.prepare (2);
    EXPECT_EQ (run(), first);
    EXPECT_EQ (layer.getDelay(), 2);

    layer.prepare (0); // clamped: the delay is at least one step
    EXPECT_EQ (layer.getDelay(), 1);
}

TEST (LSTMLayer, KernelsAgreeOnTheAmplifierModelSizes)
{
    // 32, 40 and 48 cells split differently into the vector kernels' groups of cell blocks.
    for (auto kernel : availableKernels())
        for (float difference : { largestKernelDifference<32> (kernel), largestKernelDifference<40> (kernel),
                                  largestKernelDifference<48> (kernel) })
            EXPECT_LT (difference, 1.0e-5f) << kernelName (kernel);
}

TEST (LSTMLayer, KernelsAgreeWhenEveryGateSaturates)
{
    // Inputs far beyond the weights' scale drive every gate sum to its limit, where a kernel that
    // multiplies exponentials together would overflow to infinity (and infinity over infinity to
    // NaN) unless it bounds them first. Saturation must give the same finite state as the
    // portable kernel, and the layer must come back from it as that kernel does.
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (float extreme : { 60.0f, -60.0f, 1.0e30f, -1.0e30f, inf, -inf })
        for (auto kernel : availableKernels())
        {
            LSTMLayerT<float, 2, 40> reference, other;
            randomiseWeights (reference, 11);
            randomiseWeights (other, 11);
            reference.setKernel (Kernel::baseline);
            other.setKernel (kernel);

            float worstOutput = 0.0f, worstCell = 0.0f;
            for (int step = 0; step < 120; ++step)
            {
                const bool saturating = step >= 40 && step < 60;
                const float in[2] = { saturating ? (step % 3 == 0 ? -extreme : extreme) : std::sin (0.2f * (float) step), 0.5f };
                reference.forward (in);
                other.forward (in);
                for (int k = 0; k < 40; ++k)
                {
                    ASSERT_TRUE (std::isfinite (other.getOutputs()[k]) && std::isfinite (other.getCellState()[k]))
                        << kernelName (kernel) << ", input " << extreme << ", step " << step;
                    worstOutput = std::max (worstOutput, std::abs (reference.getOutputs()[k] - other.getOutputs()[k]));
                    const float cell = reference.getCellState()[k];
                    worstCell = std::max (worstCell, std::abs (cell - other.getCellState()[k]) / std::max (1.0f, std::abs (cell)));
                }
            }
            EXPECT_LT (worstOutput, 1.0e-5f) << kernelName (kernel) << ", input " << extreme;
            EXPECT_LT (worstCell, 1.0e-5f) << kernelName (kernel) << ", input " << extreme;
        }
}

TEST (LSTMLayer, KernelsAgreeThroughResetsWeightChangesAndKernelSwitches)
{
    // A kernel that keeps work for the next step (sums of the state it has just computed) must
    // drop it whenever the state, the weights, the delay or the kernel change under it.
    using Layer = LSTMLayerT<float, 2, 40, SampleRateCorrection::integerDelay>;
    const auto recurrentWeights = [] (float scale) {
        std::vector<std::vector<float>> u (40, std::vector<float> (160));
        for (size_t k = 0; k < u.size(); ++k)
            for (size_t j = 0; j < u[k].size(); ++j)
                u[k][j] = scale * std::sin (0.37f * (float) (k * 160 + j));
        return u;
    };
    // Each event is followed by 50 steps.
    const std::function<void (Layer&, Kernel)> events[] = {
        [] (Layer&, Kernel) {},
        [] (Layer& l, Kernel) { l.reset(); },
        [&] (Layer& l, Kernel) { l.setUVals (recurrentWeights (0.2f)); },
        [] (Layer& l, Kernel) { l.setBVals (std::vector<float> (160, 0.3f)); },
        [&] (Layer& l, Kernel) { l.setWVals (std::vector<std::vector<float>> (2, std::vector<float> (160, -0.4f))); },
        [] (Layer& l, Kernel) { l.prepare (3); },
        [] (Layer& l, Kernel) { l.setKernel (Kernel::baseline); }, // steps on another kernel...
        [] (Layer& l, Kernel k) { l.setKernel (k); },               // ...then back
        [] (Layer& l, Kernel) { l.prepare (1); },
    };

    for (auto kernel : availableKernels())
    {
        auto reference = std::make_unique<Layer>(), other = std::make_unique<Layer>();
        randomiseWeights (*reference, 4);
        randomiseWeights (*other, 4);
        reference->setKernel (Kernel::baseline);
        other->setKernel (kernel);

        float worst = 0.0f;
        int step = 0;
        for (size_t e = 0; e < std::size (events); ++e)
        {
            events[e] (*reference, Kernel::baseline);
            events[e] (*other, kernel);

            for (int n = 0; n < 50; ++n, ++step)
            {
                const float in[2] = { 1.5f * std::sin (0.07f * (float) step), 0.4f };
                reference->forward (in);
                other->forward (in);
                for (int k = 0; k < 40; ++k)
                    worst = std::max (worst, std::abs (reference->getOutputs()[k] - other->getOutputs()[k]));
            }
            EXPECT_LT (worst, 1.0e-5f) << kernelName (kernel) << ", after event " << e;
        }
    }
}

TEST (LSTMLayer, StateDecaysToZeroWithoutDenormals)
{
    // One cell whose forget gate (0.12) shrinks the state on every silent step: without flushing,
    // it would pass through the denormal range after about 40 steps.
    for (auto kernel : availableKernels())
    {
        LSTMLayerT<float, 1, 1> layer;
        layer.setKernel (kernel);
        ASSERT_TRUE (layer.setWVals ({ { 0.0f, 0.0f, 1.0f, 0.0f } }));
        ASSERT_TRUE (layer.setUVals ({ { 0.0f, 0.0f, 0.0f, 0.0f } }));
        ASSERT_TRUE (layer.setBVals ({ 0.0f, -2.0f, 0.0f, 0.0f }));

        const float impulse = 1.0f, silence = 0.0f;
        layer.forward (&impulse);
        ASSERT_GT (layer.getCellState()[0], 0.1f);

        for (int step = 0; step < 300; ++step)
        {
            layer.forward (&silence);
            for (float v : { layer.getOutputs()[0], layer.getCellState()[0] })
                ASSERT_TRUE (v == 0.0f || std::abs (v) >= FLT_MIN) << kernelName (kernel) << ", step " << step << ": " << v;
        }
        EXPECT_EQ (layer.getCellState()[0], 0.0f) << kernelName (kernel);
    }
}

TEST (LSTMLayer, NonFiniteInputClearsTheStateInsteadOfStickingInIt)
{
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (auto kernel : availableKernels())
    {
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf })
        {
            LSTMLayerT<float, 2, 12, SampleRateCorrection::integerDelay> layer, fresh;
            randomiseWeights (layer, 3);
            randomiseWeights (fresh, 3);
            layer.prepare (2);
            fresh.prepare (2);
            layer.setKernel (kernel);
            fresh.setKernel (kernel);

            for (int step = 0; step < 20; ++step)
            {
                const float in[2] = { 0.7f, 0.2f };
                layer.forward (in);
            }

            const float badInput[2] = { bad, 0.2f };
            layer.forward (badInput);
            for (int k = 0; k < 12; ++k)
                ASSERT_EQ (layer.getOutputs()[k], 0.0f) << bad;

            // From here on the layer behaves as one that was never disturbed.
            for (int step = 0; step < 10; ++step)
            {
                const float in[2] = { 0.3f * (float) step, 0.2f };
                layer.forward (in);
                fresh.forward (in);
                for (int k = 0; k < 12; ++k)
                    ASSERT_EQ (layer.getOutputs()[k], fresh.getOutputs()[k]) << kernelName (kernel) << ", " << bad;
            }
        }
    }
}

TEST (LSTMLayer, SettersRejectWrongShapesAndKeepTheWeights)
{
    LSTMLayerT<float, 2, 4> layer;
    randomiseWeights (layer, 5);
    const float in[2] = { 0.5f, -0.25f };
    layer.forward (in);
    const float before = layer.getOutputs()[0];

    EXPECT_FALSE (layer.setWVals ({ std::vector<float> (16) }));                     // one row, not two
    EXPECT_FALSE (layer.setUVals (std::vector<std::vector<float>> (4, std::vector<float> (15))));
    EXPECT_FALSE (layer.setBVals (std::vector<float> (17)));

    layer.reset();
    layer.forward (in);
    EXPECT_EQ (layer.getOutputs()[0], before);
}
