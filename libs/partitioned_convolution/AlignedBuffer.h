#pragma once

#include <cstddef>
#include <memory>

namespace partitioned_convolution
{
/** A zeroed float array on a 64-byte boundary (what FFTW's SIMD plans and AVX loads want). */
class AlignedBuffer
{
public:
    AlignedBuffer() = default;
    explicit AlignedBuffer (size_t size) { allocate (size); }

    void allocate (size_t size);
    void clear() noexcept;

    float* data() noexcept { return storage.get(); }
    const float* data() const noexcept { return storage.get(); }
    float& operator[] (size_t i) noexcept { return storage.get()[i]; }
    float operator[] (size_t i) const noexcept { return storage.get()[i]; }
    size_t size() const noexcept { return count; }

private:
    struct Free
    {
        void operator() (float* p) const noexcept;
    };

    std::unique_ptr<float, Free> storage;
    size_t count = 0;
};

/** Rounds up to a multiple of 16 floats, so consecutive arrays in one buffer stay 64-byte aligned. */
constexpr size_t paddedLength (size_t n) noexcept { return (n + 15) & ~size_t (15); }
} // namespace partitioned_convolution
