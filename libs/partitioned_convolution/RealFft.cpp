#include "partitioned_convolution/RealFft.h"

#include "partitioned_convolution/AlignedBuffer.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace partitioned_convolution
{
namespace
{
    // Plans live as long as the process: every convolver of one size shares them. They are
    // destroyed at exit, after every convolver is gone, so nothing is left to a leak checker.
    struct PlanCache
    {
        std::mutex lock;
        std::map<int, std::pair<fftwf_plan, fftwf_plan>> plans;

        ~PlanCache()
        {
            for (auto& entry : plans)
            {
                fftwf_destroy_plan (entry.second.first);
                fftwf_destroy_plan (entry.second.second);
            }
        }
    };

    std::pair<fftwf_plan, fftwf_plan> plansFor (int size)
    {
        static PlanCache cache;
        auto& plans = cache.plans;

        const std::lock_guard<std::mutex> lock (cache.lock);
        if (auto found = plans.find (size); found != plans.end())
            return found->second;

        // New-array execution needs the imaginary part as far from the real part as when
        // planned: one buffer, imaginary part at paddedLength (bins), as every caller holds it.
        const auto stride = paddedLength ((size_t) size / 2 + 1);
        AlignedBuffer time ((size_t) size), spectrum (2 * stride);
        auto* real = spectrum.data();
        auto* imag = real + stride;
        fftw_iodim dimension { size, 1, 1 };

        // Estimated, not measured: measured split-array plans of some sizes were seen to read past
        // the output array when executed on other arrays (FFTW 3.3.10), and planning stays instant.
        const unsigned flags = FFTW_ESTIMATE;
        auto* forward = fftwf_plan_guru_split_dft_r2c (1, &dimension, 0, nullptr, time.data(), real, imag, flags);
        auto* inverse = fftwf_plan_guru_split_dft_c2r (1, &dimension, 0, nullptr, real, imag, time.data(), flags);

        if (forward == nullptr || inverse == nullptr)
            throw std::runtime_error ("FFTW could not plan a real transform");

        return plans[size] = { forward, inverse };
    }
} // namespace

void RealFft::prepare (int newSize)
{
    if (newSize < 2 || (newSize & 1) != 0)
        throw std::invalid_argument ("RealFft needs an even size");

    std::tie (forwardPlan, inversePlan) = plansFor (newSize);
    size = newSize;
}

void RealFft::forward (float* input, float* real, float* imag) const noexcept
{
    fftwf_execute_split_dft_r2c (forwardPlan, input, real, imag);
}

void RealFft::inverse (float* real, float* imag, float* output) const noexcept
{
    fftwf_execute_split_dft_c2r (inversePlan, real, imag, output);
}
} // namespace partitioned_convolution
