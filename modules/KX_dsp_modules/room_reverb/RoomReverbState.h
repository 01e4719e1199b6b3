#pragma once

#include <atomic>

namespace kx
{
/**
    Settings of the room reverb, owned by the product processor (which outlives the module),
    written on the message thread (the cabinet flag also on the audio thread) and read by the
    module once per block. The four curve fields hold the stereo or the mono set, whichever the
    product's output calls for.
*/
struct RoomReverbState
{
    std::atomic<float> preDelayMs { 0.0f };
    std::atomic<bool> polarityInvert { false };
    std::atomic<float> wetEndpointDb { 0.0f };
    std::atomic<float> wetSkew { 1.0f };
    std::atomic<float> dryEndpointDb { -6.0f };
    std::atomic<float> drySkew { 3.0f };
    std::atomic<float> crossfeedPercent { 0.0f };
    std::atomic<float> wetTrimDb { 0.0f };
    /** Off while no cabinet is chosen: the module then works as if "Room" were 0. */
    std::atomic<bool> cabinetOn { true };
    /** Mono input mode: selects the linear crossfeed law. */
    std::atomic<bool> monoInput { true };
};
} // namespace kx
