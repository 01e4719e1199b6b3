#pragma once

namespace neural
{
/** Which arithmetic kernel a layer runs. The shipped build targets baseline x86-64; the AVX2/FMA
    and AVX-512 kernels are compiled with per-function target attributes and chosen at run time. */
enum class Kernel
{
    automatic, // the widest the processor has: AVX-512, else AVX2/FMA, else baseline
    baseline,  // portable four-lane vectors (SSE2 on x86-64)
    avx2,      // AVX2/FMA; baseline on a processor without them
    avx512     // AVX-512F; AVX2/FMA or baseline on a processor without it
};

/** True when the processor (and the operating system) support AVX2 and FMA; checked once. */
bool cpuHasAvx2AndFma() noexcept;

/** True when the processor (and the operating system) support AVX-512F, AVX2 and FMA. */
bool cpuHasAvx512() noexcept;

/** The kernel a layer asked for `requested` really runs on this processor: never automatic. */
inline Kernel resolveKernel (Kernel requested) noexcept
{
    if (requested == Kernel::baseline)
        return Kernel::baseline;
    if (requested != Kernel::avx2 && cpuHasAvx512())
        return Kernel::avx512;
    return cpuHasAvx2AndFma() ? Kernel::avx2 : Kernel::baseline;
}
} // namespace neural
