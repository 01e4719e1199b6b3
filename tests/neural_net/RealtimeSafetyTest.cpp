// Proves that forward() allocates nothing and takes no lock: this executable replaces the global
// allocation functions and pthread_mutex_lock with counting versions that watch one thread while
// a Watch is alive. Under AddressSanitizer or ThreadSanitizer, which own the allocator, the
// replacements are left out and the tests are skipped.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define NEURAL_NET_WATCH_ALLOCATIONS 0
#else
 #define NEURAL_NET_WATCH_ALLOCATIONS 1
#endif

#include "NeuralNetTestHelpers.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <mutex>
#include <new>
#include <pthread.h>

#if NEURAL_NET_WATCH_ALLOCATIONS
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);

namespace
{
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

using MutexFunction = int (*) (pthread_mutex_t*);
const MutexFunction realMutexLock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
const MutexFunction realMutexTrylock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));

void noteAllocation() noexcept
{
    if (watching)
        ++allocations;
}

void* allocate (size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* p = nullptr;
    if (posix_memalign (&p, std::max (sizeof (void*), (size_t) alignment), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

struct Watch
{
    Watch() { allocations = 0; locks = 0; watching = true; }
    ~Watch() { watching = false; }
};
} // namespace

extern "C" void* malloc (size_t size) { noteAllocation(); return __libc_malloc (size); }
extern "C" void* calloc (size_t n, size_t size) { noteAllocation(); return __libc_calloc (n, size); }
extern "C" void* realloc (void* p, size_t size) { noteAllocation(); return __libc_realloc (p, size); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (watching)
        ++locks;
    return realMutexLock (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    if (watching)
        ++locks;
    return realMutexTrylock (m);
}

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
#endif

using namespace neural;
using namespace neural_test;

#if ! NEURAL_NET_WATCH_ALLOCATIONS
namespace
{
std::atomic<int> allocations { 0 }, locks { 0 };
struct Watch {};
}
#endif

class RealtimeSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! NEURAL_NET_WATCH_ALLOCATIONS)
            GTEST_SKIP() << "the sanitizer owns the allocator";
    }
};

TEST_F (RealtimeSafety, TheWatchSeesAllocationsAndLocks)
{
    std::mutex mutex;
    {
        Watch watch;
        std::vector<float> v (100);
        std::lock_guard lock (mutex);
        EXPECT_GE (allocations.load(), 1);
        EXPECT_GE (locks.load(), 1);
    }
}

TEST_F (RealtimeSafety, ForwardNeitherAllocatesNorLocks)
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

        Watch watch;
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
        EXPECT_EQ (allocations.load(), 0) << kernelName (kernel);
        EXPECT_EQ (locks.load(), 0) << kernelName (kernel);
    }
}
