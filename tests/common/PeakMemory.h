#pragma once

// The process's resident memory at its peak (Linux's VmHWM), with the peak set back to what is
// resident now, so a fuzz case's own peak can be measured: a case must not take more memory
// than its bound even for a moment, which a reading after it would miss.

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support
{
class PeakMemory
{
public:
    /** From now on the peak is measured afresh (writes 5 to /proc/self/clear_refs). */
    PeakMemory()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
        startBytes = field ("VmRSS:");
    }

    /** How far the resident memory rose above where it was at the start, at its highest. */
    std::int64_t riseInBytes() const { return field ("VmHWM:") - startBytes; }

private:
    static std::int64_t field (const std::string& name)
    {
        std::ifstream status ("/proc/self/status");
        std::string key;
        std::int64_t kilobytes = 0;

        while (status >> key)
        {
            if (key == name && status >> kilobytes)
                return kilobytes * 1024;

            status.ignore (1 << 16, '\n');
        }

        return 0;
    }

    std::int64_t startBytes = 0;
};
} // namespace test_support
