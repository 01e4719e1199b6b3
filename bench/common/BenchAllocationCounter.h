#pragma once

namespace bench_support
{
/**
    Counts the allocations made with operator new, on any thread, while it is alive: what a
    benchmark reports of an audio-thread call that should allocate nothing.

    Linking tonewick_bench_allocation_counter replaces the global operator new and delete for
    the whole benchmark program; keep it to the programs that count. One counter at a time.
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations counted since this counter was made. */
    long count() const noexcept;
};
} // namespace bench_support
