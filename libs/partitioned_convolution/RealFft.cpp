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

        // New-array execution needs arrays aligned as when planned: every caller's are.
        AlignedBuffer time ((size_t) size), spectrum ((size_t) size + 2);
        auto* complexSpectrum = reinterpret_cast<fftwf_complex*> (spectrum.data());

        // Estimated, not measured: planning stays instant, and the same plan (so the same
        // arithmetic) is chosen on every run, so renders repeat exactly.
        const unsigned flags = FFTW_ESTIMATE;
        auto* forward = fftwf_plan_dft_r2c_1d (size, time.data(), complexSpectrum, flags);
        auto* inverse = fftwf_plan_dft_c2r_1d (size, complexSpectrum, time.data(), flags);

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
    interleaved.allocate ((size_t) newSize + 2);
    size = newSize;
}

void RealFft::forward (float* input, float* real, float* imag) noexcept
{
    auto* pairs = interleaved.data();
    fftwf_execute_dft_r2c (forwardPlan, input, reinterpret_cast<fftwf_complex*> (pairs));

    const auto bins = size / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        real[k] = pairs[2 * k];
        imag[k] = pairs[2 * k + 1];
    }
}

void RealFft::inverse (const float* real, const float* imag, float* output) noexcept
{
    auto* pairs = interleaved.data();
    const auto bins = size / 2 + 1;
    for (int k = 0; k < bins; ++k)
    {
        pairs[2 * k] = real[k];
        pairs[2 * k + 1] = imag[k];
    }

    // FFTW's complex-to-real transform overwrites its input: here, the work array.
    fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (pairs), output);
}
} // namespace partitioned_convolution
