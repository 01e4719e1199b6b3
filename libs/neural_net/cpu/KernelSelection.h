#pragma once

namespace neural
{
/** Which arithmetic kernel a layer runs. The shipped build targets baseline x86-64; the AVX2/FMA
    kernels are compiled with per-function target attributes and chosen at run time. */
enum class Kernel
{
    automatic, // AVX2/FMA when the processor has both, else baseline
    baseline,  // plain C++ (SSE2 after auto-vectorisation)
    avx2       // AVX2/FMA; falls back to baseline on a processor without them
};

/** True when the processor running this code has AVX2 and FMA (checked once). */
bool cpuHasAvx2AndFma() noexcept;

/** Whether a layer asked for `kernel` runs the AVX2/FMA code on this processor. */
inline bool usesVectorKernel (Kernel kernel) noexcept
{
    return kernel != Kernel::baseline && cpuHasAvx2AndFma();
}
} // namespace neural
