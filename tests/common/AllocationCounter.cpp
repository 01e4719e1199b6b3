#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TONEWICK_COUNT_ALLOCATIONS 0
#else
 #define TONEWICK_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Only one counter is alive at a time, so the state is global.
thread_local bool watchingThisThread = false;
std::atomic<bool> watchingAllThreads { false };
std::atomic<long> allocations { 0 };
std::atomic<long> locks { 0 };

void setWatching (test_support::AllocationCounter::Scope scope, bool on)
{
    if (scope == test_support::AllocationCounter::Scope::thisThread)
        watchingThisThread = on;
    else
        watchingAllThreads = on;
}

#if ! TONEWICK_COUNT_ALLOCATIONS
// A sanitizer owns the allocator: nothing could be counted, so no test here can mean anything.
class SkipUnderSanitizer : public ::testing::Environment
{
public:
    void SetUp() override { GTEST_SKIP() << "the sanitizer owns the allocator"; }
};

[[maybe_unused]] auto* const skipUnderSanitizer = ::testing::AddGlobalTestEnvironment (new SkipUnderSanitizer);
#endif
} // namespace

namespace test_support
{
AllocationCounter::AllocationCounter (Scope s) : scope (s)
{
    allocations = 0;
    locks = 0;
    setWatching (scope, true);
}

AllocationCounter::~AllocationCounter() { setWatching (scope, false); }

long AllocationCounter::count() const { return allocations.load(); }
long AllocationCounter::lockCount() const { return locks.load(); }
void AllocationCounter::pause() { setWatching (scope, false); }
void AllocationCounter::resume() { setWatching (scope, true); }
bool AllocationCounter::isAvailable() { return TONEWICK_COUNT_ALLOCATIONS != 0; }
} // namespace test_support

#if TONEWICK_COUNT_ALLOCATIONS
namespace
{
bool watching() noexcept { return watchingThisThread || watchingAllThreads.load (std::memory_order_relaxed); }

void noteAllocation() noexcept
{
    if (watching())
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void noteLock() noexcept
{
    if (watching())
        locks.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// operator new and the aligned operator new of libstdc++ end up in these, so they are counted too.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();
    if (void* p = __libc_memalign (alignment, size))
    {
        *result = p;
        return 0;
    }
    return ENOMEM;
}

void free (void* pointer) { __libc_free (pointer); }

// Looked up on first use: a static initialiser elsewhere may lock before ours has run.
using MutexFunction = int (*) (pthread_mutex_t*);

static MutexFunction realMutexFunction (std::atomic<MutexFunction>& cache, const char* name)
{
    auto function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static std::atomic<MutexFunction> real { nullptr };
    noteLock();
    return realMutexFunction (real, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static std::atomic<MutexFunction> real { nullptr };
    noteLock();
    return realMutexFunction (real, "pthread_mutex_trylock") (mutex);
}
}
#endif
