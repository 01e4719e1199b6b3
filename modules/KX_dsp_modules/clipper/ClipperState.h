#pragma once

#include <atomic>

namespace kx
{
/** The clipper's settings, owned by the product processor and filled from its "ClipperDev"
    tree on the message thread; the clipper reads them once per block. */
struct ClipperState
{
    std::atomic<bool> enabled { true };
    std::atomic<float> inDb { 0.0f };   // input trim, dB
    std::atomic<float> outDb { 0.0f };  // output trim, dB
};
} // namespace kx
