// Proves that forward() allocates nothing and takes no lock: this executable links the allocation
// counter, which replaces the global allocation functions and pthread_mutex_lock with counting
// versions that watch one thread while a counter is alive. Under AddressSanitizer or
// ThreadSanitizer, which own the allocator, nothing is replaced and the tests are skipped.

#include "NeuralNetTestHelpers.h"

#include "common/AllocationCounter.h"

#include <limits>
#include <mutex>

using namespace neural;
using namespace neural_test;
using test_support::AllocationCounter;

TEST (RealtimeSafety, TheWatchSeesAllocationsAndLocks)
{
    std::mutex mutex;
    {
        AllocationCounter watch;
        std::vector<float> v (100);
        std::lock_guard lock (mutex);
        EXPECT_GE (watch.count(), 1);
        EXPECT_GE (watch.lockCount(), 1);
    }
}

TEST (RealtimeSafety, ForwardNeitherAllocatesNorLocks)
{
    using AmpModel = ModelT<float, 2, 1, LSTMLayerT<float, 2, 40>, DenseT<float, 40, 1>>;
    using PedalModel = ModelT<float, 1, 1, LSTMLayerT<float, 1, 12, SampleRateCorrection::integerDelay>, DenseT<float, 12, 1>>;
    using DriveNetwork = ModelT<float, 2, 1, DenseT<float, 2, 16>, TanhActivationT<float, 16>, DenseT<float, 16, 16>,
                                TanhActivationT<float, 16>, DenseT<float, 16, 1>>;

    auto amp = std::make_unique<AmpModel>();
    auto pedal = std::make_unique<PedalModel>();
    auto drive = std::make_unique<DriveNetwork>();
    randomiseWeights (amp->get<0>(), 1);
    randomiseWeights (pedal->get<0>(), 2);
    pedal->get<0>().prepare (2);
    const auto driveFixture = loadFixture ("drive_network.json");
    ASSERT_TRUE (loadLayeredModel (driveFixture, *drive).wasOk());

    for (auto kernel : availableKernels())
    {
        amp->get<0>().setKernel (kernel);
        pedal->get<0>().setKernel (kernel);

        AllocationCounter watch;
        float sum = 0.0f;
        for (int step = 0; step < 4096; ++step)
        {
            // A NaN now and then also runs the reset path.
            const float x = step % 1000 == 999 ? std::numeric_limits<float>::quiet_NaN() : std::sin (0.01f * (float) step);
            const float in[2] = { x, 0.5f };
            sum += amp->forward (in) + pedal->forward (in) + drive->forward (in);
        }
        amp->reset();
        pedal->reset();

        EXPECT_TRUE (std::isfinite (sum));
        EXPECT_EQ (watch.count(), 0) << kernelName (kernel);
        EXPECT_EQ (watch.lockCount(), 0) << kernelName (kernel);
    }
}
