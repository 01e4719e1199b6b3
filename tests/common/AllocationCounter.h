#pragma once

#include <string>

// Counts heap allocations, and mutex locks, made while an AllocationCounter is alive.
//
// Linking tonewick_allocation_counter replaces malloc, calloc, realloc, the aligned allocators
// and pthread_mutex_lock/trylock for the whole executable (glibc's own functions still do the
// work), so allocations made directly with malloc, such as JUCE's HeapBlock, are seen as well as
// operator new. Keep every test that links it in an executable of its own.
//
// The first allocation or lock counted keeps its call stack, so a failing test can name the
// place (firstOffence()). Frames have function names when the executable exports its symbols
// (CMake's ENABLE_EXPORTS, i.e. -rdynamic); otherwise they show module and offset for addr2line.
//
// Under AddressSanitizer or ThreadSanitizer, which own the allocator, nothing is replaced, the
// counts stay at zero and every test in the executable is skipped (by a global test environment
// in this library, so tests need no check of their own).
namespace test_support
{
class AllocationCounter
{
public:
    enum class Scope
    {
        thisThread, // only the thread that made the counter, e.g. the one playing the audio thread
        allThreads
    };

    explicit AllocationCounter (Scope scope = Scope::thisThread);
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations counted since this counter was made. */
    long count() const;

    /** Mutex locks (and lock attempts) counted since this counter was made, apart from the
        tolerated ones below. */
    long lockCount() const;

    /** Locks that were taken on an allowed mutex or while locks were tolerated. */
    long toleratedLockCount() const;

    /** Locks of this mutex are counted by toleratedLockCount() instead of lockCount(): for a lock
        that code outside ours is known to take, e.g. the callback lock JUCE's graph takes around
        every node. Up to 64 mutexes; the list is cleared when a counter is made. */
    void allowLock (const void* mutex);

    /** While on, locks on the counting thread are tolerated (allocations still count): for a
        stretch of framework code known to lock, such as JUCE's parameter-listener calls. */
    void tolerateLocks (bool on);

    /** The first allocation or untolerated lock counted: what it was and the call stack that made
        it, one frame a line, the counter's own hook left out. Empty when nothing was counted. */
    std::string firstOffence() const;

    /** Stops and restarts counting, for set-up work in the middle of a counted run. */
    void pause();
    void resume();

    /** What a counted run saw, kept after the counter is gone. */
    struct Tally
    {
        long allocations = 0, locks = 0, toleratedLocks = 0;
        std::string firstOffence;
    };

    /** Stops counting and returns what was counted. */
    Tally stop()
    {
        pause();
        return { count(), lockCount(), toleratedLockCount(), firstOffence() };
    }

    /** False when a sanitizer owns the allocator and nothing can be counted. */
    static bool isAvailable();

private:
    const Scope scope;
};
} // namespace test_support
