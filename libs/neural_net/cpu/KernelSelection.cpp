#include "neural_net/cpu/KernelSelection.h"

namespace neural
{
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
} // namespace neural
