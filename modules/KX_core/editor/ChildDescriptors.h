#pragma once

#include <initializer_list>

namespace kx
{
/** Closes every descriptor but standard input, output and error and those kept (eight at most),
    with async-signal-safe calls only: it runs between a fork and an exec, or in a forked process
    that never executes anything. Uses close_range, and the process's own list of descriptors
    where the kernel has no close_range. */
void closeDescriptorsExcept (std::initializer_list<int> kept);

/** The same through the process's own list in /proc/self/fd (kernels before 5.9), or through
    every number below 65536 when even that list cannot be read. `keptAscending` holds `count`
    descriptors in ascending order. */
void closeListedDescriptorsExcept (const int* keptAscending, int count);
} // namespace kx
