#include "fftw_plans/FftwPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace
{
constexpr int exitTestSize = 96;
fftwf_plan planUsedAtExit = nullptr;

/** Runs after static destruction has begun, like an audio thread still calling in while the
    process exits: the plan must still work. A transform of one impulse is flat. */
void runPlanAtExit()
{
    auto* in = fftwf_alloc_real (exitTestSize);
    auto* out = fftwf_alloc_complex (exitTestSize / 2 + 1);
    for (int n = 0; n < exitTestSize; ++n)
        in[n] = n == 0 ? 1.0f : 0.0f;

    fftwf_execute_dft_r2c (planUsedAtExit, in, out);

    bool flat = true;
    for (int k = 0; k <= exitTestSize / 2; ++k)
        flat = flat && std::abs (out[k][0] - 1.0f) < 1.0e-5f && std::abs (out[k][1]) < 1.0e-5f;

    _exit (flat ? 0 : 3);
}
} // namespace

TEST (FftwPlans, SamePlanForTheSameTransformAndSize)
{
    const auto plan = fftw_plans::planFor (fftw_plans::Transform::realForward, 64);
    EXPECT_EQ (plan, fftw_plans::planFor (fftw_plans::Transform::realForward, 64));
    EXPECT_NE (plan, fftw_plans::planFor (fftw_plans::Transform::realInverse, 64));
    EXPECT_THROW (fftw_plans::planFor (fftw_plans::Transform::realForward, 0), std::runtime_error);
}

// The exit handler is registered before the process's first plan is made, so it runs after
// anything the plan cache could have registered for exit.
TEST (FftwPlansDeathTest, PlansStillRunDuringExit)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            std::atexit (runPlanAtExit);
            planUsedAtExit = fftw_plans::planFor (fftw_plans::Transform::realForward, exitTestSize);
            std::exit (1);
        },
        testing::ExitedWithCode (0), "");
}
