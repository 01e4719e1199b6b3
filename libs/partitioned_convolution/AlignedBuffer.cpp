/*
 * Allocates and zeroes the new block before releasing the old one, so a failed allocation throws
 * with the buffer unchanged.
 */
#include "partitioned_convolution/AlignedBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace partitioned_convolution
{
void AlignedBuffer::Free::operator() (float* p) const noexcept
{
    std::free (p);
}

void AlignedBuffer::allocate (size_t size)
{
    // aligned_alloc wants a multiple of the alignment: 17 floats become 32 (128 bytes), and 0
    // becomes 16.
    const auto bytes = paddedLength (size == 0 ? 1 : size) * sizeof (float);
    auto* p = static_cast<float*> (std::aligned_alloc (64, bytes));
    if (p == nullptr)
        throw std::bad_alloc();

    std::memset (p, 0, bytes);
    storage.reset (p);
    count = size;
}

void AlignedBuffer::clear() noexcept
{
    if (storage != nullptr)
        std::memset (storage.get(), 0, count * sizeof (float));
}
} // namespace partitioned_convolution
