#pragma once

#include "Tonewick_core/vorlex/SpeakerDynamicsSTN.h"

#include <array>

/**
    The speaker network's step for processors with AVX2 and FMA: the three layers fused into
    one pass over registers, with the layered network's weights and tanh approximation, so its
    results differ from SpeakerDynamicsSTN::forward() by rounding alone (fused multiply-adds and
    another order of summing). The layered network hands each layer's outputs over through
    memory and computes four lanes at a time on baseline x86-64; the drive runs this step once
    per sample with the state in the loop, so the step's latency is the drive's cost.

    Like the layered network, a step whose result is not finite yields 0.
*/
class SpeakerNetworkStep
{
public:
    /** True when this processor can run the step (AVX2 and FMA, checked once). */
    static bool isAvailable() noexcept;

    /** Copies a loaded network's weights. */
    void setWeights (const SpeakerDynamicsSTN& network) noexcept;

    /** How far the state moves in one 96 kHz sample, for the driven sample x and the state s.
        Only where isAvailable(). */
    __attribute__ ((target ("avx2,fma"))) float forward (float x, float s) const noexcept;

private:
    static constexpr int units = 16;

    alignas (32) std::array<float, units> firstFromInput {}, firstFromState {}, firstBias {};
    alignas (32) std::array<float, units * units> second {}; // column j: what unit j of the first layer feeds each unit
    alignas (32) std::array<float, units> secondBias {}, output {};
    float outputBias = 0.0f;
};
