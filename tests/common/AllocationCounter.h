#pragma once

// Counts heap allocations, and mutex locks, made while an AllocationCounter is alive.
//
// Linking tonewick_allocation_counter replaces malloc, calloc, realloc, the aligned allocators
// and pthread_mutex_lock/trylock for the whole executable (glibc's own functions still do the
// work), so allocations made directly with malloc, such as JUCE's HeapBlock, are seen as well as
// operator new. Keep every test that links it in an executable of its own.
//
// Under AddressSanitizer or ThreadSanitizer, which own the allocator, nothing is replaced, the
// counts stay at zero and every test in the executable is skipped.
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

    /** Mutex locks (and lock attempts) counted since this counter was made. */
    long lockCount() const;

    /** Stops and restarts counting, for set-up work in the middle of a counted run. */
    void pause();
    void resume();

    /** False when a sanitizer owns the allocator and nothing can be counted. */
    static bool isAvailable();

private:
    const Scope scope;
};
} // namespace test_support
