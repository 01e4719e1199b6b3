#pragma once

#include <atomic>

namespace kx
{
/** The overdrive pedal's settings, owned by the product processor: `on` follows the "Pedal"
    parameter, the trims come from the "OdPedalDev" tree. Written on the message thread (or by
    host automation), read by the pedal once per block; the compressor reads `on` too. */
struct OdPedalState
{
    std::atomic<bool> on { false };
    std::atomic<float> inputDb { 0.0f };   // trim before the network, dB
    std::atomic<float> outputDb { 0.0f };  // trim after the network, dB
};
} // namespace kx
