#pragma once

// What one call costs: its wall time and how far the process's resident memory rose above where
// it stood when the call began (Linux: the peak is reset through /proc/self/clear_refs first).
// Resident memory, not address space: AddressSanitizer reserves terabytes of the latter.

#include <juce_core/juce_core.h>

#include <chrono>
#include <fstream>
#include <string>

namespace test_support
{
struct ResourceUse
{
    double seconds = 0.0;
    juce::int64 peakGrowthBytes = 0; // -1 where the peak cannot be read
};

namespace resource_meter_detail
{
/** A "VmRSS:" or "VmHWM:" line of /proc/self/status in bytes; -1 when there is none. */
inline juce::int64 statusBytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return juce::String (line.substr (std::char_traits<char>::length (field))).trim().getLargeIntValue() * 1024;

    return -1;
}

inline bool resetPeak()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    return clear.good();
}
} // namespace resource_meter_detail

template <typename Call>
ResourceUse measure (Call&& call)
{
    using namespace resource_meter_detail;
    const auto canReset = resetPeak();
    const auto before = statusBytes ("VmRSS:");
    const auto start = std::chrono::steady_clock::now();

    call();

    ResourceUse use;
    use.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto peak = statusBytes ("VmHWM:");
    use.peakGrowthBytes = canReset && before >= 0 && peak >= 0 ? juce::jmax ((juce::int64) 0, peak - before) : -1;
    return use;
}
} // namespace test_support
