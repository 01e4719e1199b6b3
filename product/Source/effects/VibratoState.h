#pragma once

#include <atomic>
#include <vector>

namespace TonewickGemel
{
/**
    Shared by the vibrato's two halves. The product sets the parameter pointers and fills the
    tuning from its "VibratoDev" tree on the message thread. The gain curves are audio-thread
    only: the pre module sizes them when prepared and writes one gain per sample of each block;
    the post module, later in the same graph pass, applies postGainCurve.
*/
struct VibratoState
{
    // Raw values of the host parameters; any of them may be null.
    std::atomic<float>* intensity = nullptr;   // "Intensity", 1 to 10
    std::atomic<float>* speed = nullptr;       // "Speed", 1 to 10
    std::atomic<float>* ampGain = nullptr;     // "Amp-Gain", 1 to 10
    std::atomic<float>* vibratoOn = nullptr;   // "Vibrato", on at 0.5 or more

    std::atomic<int> shape { 1 };  // 0 sine, 1 skewed sine, 2 skewed triangle, 3 skewed cosine dip
    std::atomic<float> asym { 0.66f };
    std::atomic<float> depthCurve { 0.48f };
    std::atomic<float> speedSkew { 0.78f };
    std::atomic<float> minKnobPre { 0.67f };
    std::atomic<float> maxKnobPre { 0.3f };
    std::atomic<float> minKnobPost { 0.33f };
    std::atomic<float> maxKnobPost { 0.7f };
    std::atomic<float> minKnobSaturation { 0.1f };
    std::atomic<float> maxKnobSaturation { 0.26f };

    std::vector<float> preGainCurve;
    std::vector<float> postGainCurve;
};
} // namespace TonewickGemel
