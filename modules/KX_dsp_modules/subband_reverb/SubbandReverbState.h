#pragma once

#include <atomic>

namespace kx
{
/**
    Settings of the sub-band resonator reverb, owned by the product processor (which outlives
    the module), written on the message thread (or the audio thread under host automation) and
    read by the module once per block. The initial values hold until the product's first copy
    from its parameters and developer tree.
*/
struct SubbandReverbState
{
    std::atomic<bool> enabled { false };
    std::atomic<float> mix { 0.25f };
    std::atomic<float> rt20 { 1.0f };  // kept for the developer tree; the module derives its decay from size
    std::atomic<float> periodMs { 35.0f };
    std::atomic<float> spring { 0.5f };
    std::atomic<float> diffusion { 0.5f };
    std::atomic<int> count { 800 };

    std::atomic<float> eqHpFreqHz { 19.0f };
    std::atomic<float> eqHpQ { 0.707f };
    std::atomic<float> eqPeakFreqHz { 1000.0f };
    std::atomic<float> eqPeakQ { 1.0f };
    std::atomic<float> eqPeakGainDB { 0.0f };
    std::atomic<float> eqLpFreqHz { 21000.0f };
    std::atomic<float> eqLpQ { 0.707f };

    /** The "Reverb Size" knob (0..1), set once by the product; null counts as 0.5. */
    const std::atomic<float>* size = nullptr;
    std::atomic<float> rt20MinSec { 0.25f };
    std::atomic<float> rt20MaxSec { 2.3f };

    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> predelayMs { 30.0f };
    std::atomic<float> drySkew { 1.3f };
};
} // namespace kx
