#include "fftw_plans/FftwPlans.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace fftw_plans
{
namespace
{
    struct PlanCache
    {
        std::mutex lock;
        std::map<std::pair<Transform, int>, fftwf_plan> plans;
    };

    /** Never destroyed: at exit an audio or loader thread of the host may still be running a
        plan, and a static destructor would pull it from under that thread. The cache stays
        reachable through this pointer, so a leak checker does not count it as lost. */
    PlanCache& planCache()
    {
        static PlanCache* const cache = new PlanCache();
        return *cache;
    }

    struct FftwFree
    {
        void operator() (void* p) const noexcept { fftwf_free (p); }
    };

    fftwf_plan makePlan (Transform transform, int size)
    {
        // Room for size complex values on both sides covers every kind.
        const std::unique_ptr<fftwf_complex, FftwFree> in (fftwf_alloc_complex ((size_t) size + 1));
        const std::unique_ptr<fftwf_complex, FftwFree> out (fftwf_alloc_complex ((size_t) size + 1));
        if (in == nullptr || out == nullptr)
            return nullptr;

        auto* inReal = reinterpret_cast<float*> (in.get());
        auto* outReal = reinterpret_cast<float*> (out.get());

        switch (transform)
        {
            case Transform::realForward:    return fftwf_plan_dft_r2c_1d (size, inReal, out.get(), FFTW_ESTIMATE);
            case Transform::realInverse:    return fftwf_plan_dft_c2r_1d (size, in.get(), outReal, FFTW_ESTIMATE);
            case Transform::complexForward: return fftwf_plan_dft_1d (size, in.get(), out.get(), FFTW_FORWARD, FFTW_ESTIMATE);
            case Transform::complexInverse: return fftwf_plan_dft_1d (size, in.get(), out.get(), FFTW_BACKWARD, FFTW_ESTIMATE);
        }
        return nullptr;
    }
} // namespace

fftwf_plan planFor (Transform transform, int size)
{
    auto& cache = planCache();

    const std::lock_guard<std::mutex> lock (cache.lock);

    // Our lock orders only our own planning. The library is the process's: a host or another
    // plug-in may plan with it at the same time, so FFTW's own planner lock is switched on too
    // (it then guards every caller's planning).
    static const bool plannerLocked = (fftwf_make_planner_thread_safe(), true);
    (void) plannerLocked;

    const auto key = std::make_pair (transform, size);
    if (auto found = cache.plans.find (key); found != cache.plans.end())
        return found->second;

    auto* plan = size > 0 ? makePlan (transform, size) : nullptr;
    if (plan == nullptr)
        throw std::runtime_error ("FFTW could not plan a transform of " + std::to_string (size) + " points");

    return cache.plans[key] = plan;
}
} // namespace fftw_plans
