#include "neural_net/cpu/KernelSelection.h"

namespace neural
{
// libgcc's CPU detection also checks that the operating system saves the wider registers.
bool cpuHasAvx2AndFma() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return supported;
#else
    return false;
#endif
}

bool cpuHasAvx512() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    static const bool supported = [] {
        __builtin_cpu_init();
        return cpuHasAvx2AndFma() && __builtin_cpu_supports ("avx512f");
    }();
    return supported;
#else
    return false;
#endif
}
} // namespace neural
