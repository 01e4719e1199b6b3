#pragma once

#include <atomic>
#include <vector>

namespace TonewickGemel
{
/**
    The compressor's settings and readings, owned by the product processor.

    The settings are filled from the "CompressorDev" tree on the message thread; the two
    pointers are set by the product before the module first runs. The readings and the two
    per-sample vectors are written by the compressor on the audio thread.
*/
struct CompressorState
{
    std::atomic<float> attackMs { 43.3f };
    std::atomic<float> releaseMs { 10.0f };
    std::atomic<float> thresholdDB { -27.0f };
    std::atomic<float> kneeDB { 47.6f };
    std::atomic<float> ratio { 4.44f };
    std::atomic<float> scHpFreqHz { 43.0f };
    std::atomic<float> scHpQ { 0.29f };
    std::atomic<float> scBellFreqHz { 2642.0f };
    std::atomic<float> scBellQ { 0.29f };
    std::atomic<float> scBellGainDB { 3.8f };
    std::atomic<float> mix { 0.84f };  // kept with the tree; the mix follows the gain knob instead
    std::atomic<float> minKnobMix { 1.0f };
    std::atomic<float> maxKnobMix { 0.7f };
    std::atomic<float> makeUpDB { 0.1f };

    std::atomic<float>* ampGain = nullptr;         // raw "Amp-Gain" (1 to 10); 1 when null
    const std::atomic<bool>* pedalOn = nullptr;    // the overdrive pedal's on flag; off when null

    std::vector<float> envelope;  // side-chain envelope, one value per sample of the last block
    std::vector<float> gain;      // gain computer output, one value per sample of the last block

    std::atomic<float> sampleRate { 0.0f };
    std::atomic<float> gainReductionDB { 0.0f };  // held peak reduction, decaying over 0.15 s
    std::atomic<float> levelDB { -120.0f };        // held peak side-chain level, -120 floor
};
} // namespace TonewickGemel
