#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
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
std::atomic<long> toleratedLocks { 0 };

// Set while the counter's own code runs on this thread (capturing or printing a stack): what it
// allocates or locks is not the code under test.
thread_local bool insideCounter = false;
thread_local bool locksTolerated = false;

constexpr size_t maxAllowedLocks = 64;
std::array<std::atomic<const void*>, maxAllowedLocks> allowedLocks {};

/** The first offence: filled by the thread that claims it, inside the hook, so only fixed
    storage is used. */
struct Offence
{
    static constexpr int maxFrames = 64;

    std::atomic<bool> claimed { false };
    std::atomic<bool> complete { false };
    const char* what = "";
    size_t bytes = 0;
    void* frames[maxFrames] {};
    int depth = 0;
};

Offence recordedOffence;

void resetCounts()
{
    allocations = 0;
    locks = 0;
    toleratedLocks = 0;
    recordedOffence.complete = false;
    recordedOffence.depth = 0;
    recordedOffence.claimed = false;

    for (auto& entry : allowedLocks)
        entry = nullptr;
}

/** glibc's backtrace() loads libgcc's unwinder on its first call, which allocates: do that once
    here, never inside a hook. */
void warmUpBacktrace()
{
    static const bool warmed = [] {
        void* frames[4];
        insideCounter = true;
        backtrace (frames, 4);
        insideCounter = false;
        return true;
    }();
    (void) warmed;
}

std::string describeOffence();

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
    warmUpBacktrace();
    resetCounts();
    setWatching (scope, true);
}

AllocationCounter::~AllocationCounter()
{
    setWatching (scope, false);
    locksTolerated = false;

    for (auto& entry : allowedLocks)
        entry = nullptr;
}

long AllocationCounter::count() const { return allocations.load(); }
long AllocationCounter::lockCount() const { return locks.load(); }
long AllocationCounter::toleratedLockCount() const { return toleratedLocks.load(); }

void AllocationCounter::allowLock (const void* mutex)
{
    for (auto& entry : allowedLocks)
    {
        const void* expected = nullptr;
        if (entry.load() == mutex || entry.compare_exchange_strong (expected, mutex))
            return;
    }
    ADD_FAILURE() << "AllocationCounter: more than " << maxAllowedLocks << " allowed mutexes";
}

void AllocationCounter::tolerateLocks (bool on) { locksTolerated = on; }

std::string AllocationCounter::firstOffence() const
{
    if (! recordedOffence.complete.load (std::memory_order_acquire))
        return {};

    // Printing allocates: none of that is the code under test.
    const auto wasInside = insideCounter;
    insideCounter = true;
    auto text = describeOffence();
    insideCounter = wasInside;
    return text;
}

void AllocationCounter::pause() { setWatching (scope, false); }
void AllocationCounter::resume() { setWatching (scope, true); }
bool AllocationCounter::isAvailable() { return TONEWICK_COUNT_ALLOCATIONS != 0; }
} // namespace test_support

#if TONEWICK_COUNT_ALLOCATIONS
namespace
{
bool watching() noexcept
{
    return ! insideCounter && (watchingThisThread || watchingAllThreads.load (std::memory_order_relaxed));
}

// Kept out of line so that it is always the first frame of a captured stack.
[[gnu::noinline]] void recordOffence (const char* what, size_t bytes) noexcept
{
    if (recordedOffence.claimed.exchange (true))
        return;

    insideCounter = true;
    recordedOffence.what = what;
    recordedOffence.bytes = bytes;
    recordedOffence.depth = backtrace (recordedOffence.frames, Offence::maxFrames);
    insideCounter = false;
    recordedOffence.complete.store (true, std::memory_order_release);
}

void noteAllocation (const char* what, size_t bytes) noexcept
{
    if (! watching())
        return;

    allocations.fetch_add (1, std::memory_order_relaxed);
    recordOffence (what, bytes);
}

bool isAllowedLock (const void* mutex) noexcept
{
    for (const auto& entry : allowedLocks)
        if (entry.load (std::memory_order_relaxed) == mutex)
            return true;
    return false;
}

void noteLock (const char* what, const void* mutex) noexcept
{
    if (! watching())
        return;

    if (locksTolerated || isAllowedLock (mutex))
    {
        toleratedLocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    locks.fetch_add (1, std::memory_order_relaxed);
    recordOffence (what, 0);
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
    noteAllocation ("malloc", size);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation ("calloc", count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation ("realloc", size);
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation ("memalign", size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation ("aligned_alloc", size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation ("posix_memalign", size);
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
    noteLock ("pthread_mutex_lock", mutex);
    return realMutexFunction (real, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static std::atomic<MutexFunction> real { nullptr };
    noteLock ("pthread_mutex_trylock", mutex);
    return realMutexFunction (real, "pthread_mutex_trylock") (mutex);
}
}
#endif

namespace
{
#if TONEWICK_COUNT_ALLOCATIONS
/** True for a return address inside one of the replaced functions above. */
bool isHookFrame (void* address)
{
    static const void* const hooks[] = { reinterpret_cast<void*> (&malloc), reinterpret_cast<void*> (&calloc),
                                         reinterpret_cast<void*> (&realloc), reinterpret_cast<void*> (&memalign),
                                         reinterpret_cast<void*> (&aligned_alloc), reinterpret_cast<void*> (&posix_memalign),
                                         reinterpret_cast<void*> (&pthread_mutex_lock),
                                         reinterpret_cast<void*> (&pthread_mutex_trylock) };
    Dl_info info {};
    if (dladdr (address, &info) == 0 || info.dli_saddr == nullptr)
        return false;

    for (const auto* hook : hooks)
        if (info.dli_saddr == hook)
            return true;
    return false;
}
#else
bool isHookFrame (void*) { return false; }
#endif

/** "module(mangled+0x1f) [0x...]" as backtrace_symbols writes it, as "function  (module)"; a
    frame without a symbol keeps module and offset, which addr2line resolves. */
std::string describeFrame (const char* symbolText)
{
    const std::string text (symbolText);
    const auto open = text.find ('(');
    const auto plus = text.find ('+', open);
    const auto close = text.find (')', open);
    const auto slash = text.rfind ('/', open);
    const auto module = text.substr (slash == std::string::npos ? 0 : slash + 1,
                                     open == std::string::npos ? std::string::npos : open - (slash == std::string::npos ? 0 : slash + 1));

    if (open == std::string::npos || plus == std::string::npos || close == std::string::npos || plus == open + 1)
        return text.substr (slash == std::string::npos ? 0 : slash + 1);

    const auto mangled = text.substr (open + 1, plus - open - 1);
    int status = 0;
    char* demangled = abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status);
    std::string function = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free (demangled);
    return function + "  (" + module + ")";
}

std::string describeOffence()
{
    const auto& offence = recordedOffence;
    std::string text = offence.what;

    if (offence.bytes > 0)
        text += " of " + std::to_string (offence.bytes) + " bytes";

    // Frame 0 is recordOffence; the replaced function and its helpers follow.
    int first = 1;
    for (int i = 1; i < offence.depth; ++i)
        if (isHookFrame (offence.frames[i]))
            first = i + 1;

    text += ", called from:\n";
    char** symbols = backtrace_symbols (offence.frames, offence.depth);

    for (int i = first; i < offence.depth; ++i)
    {
        text += "  #" + std::to_string (i - first) + " ";
        text += symbols != nullptr ? describeFrame (symbols[i]) : std::string ("?");
        text += "\n";
    }

    std::free (symbols);
    return text;
}
} // namespace
