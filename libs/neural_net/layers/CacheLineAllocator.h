#pragma once

#include <cstddef>
#include <new>

namespace neural
{
/** A standard allocator whose blocks start on a 64-byte boundary, so that vector loads and stores
    of whole cell blocks never straddle two cache lines, whatever the heap returns. */
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheLineAllocator() noexcept = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept { return true; }
};
} // namespace neural
