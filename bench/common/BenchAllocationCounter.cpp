/*
 * Replaces the program's global operator new and delete with malloc and free, adding one to a
 * shared atomic count for each allocation made while an AllocationCounter has the flag raised.
 */
#include "common/BenchAllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
} // namespace

namespace bench_support
{
AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

long AllocationCounter::count() const noexcept { return allocations.load(); }
} // namespace bench_support

// libstdc++'s array and nothrow forms call these, so they are counted too.
void* operator new (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    // A request for zero bytes must still return a non-null pointer, which malloc (0) need not
    // give.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
