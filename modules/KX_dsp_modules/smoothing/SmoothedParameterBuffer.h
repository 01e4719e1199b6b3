#pragma once

#include <vector>

namespace KorvaneDigital
{
/**
    A control value smoothed per sample in two stages: a linear ramp towards each new target,
    followed by a critically damped second-order follower (both poles at -omega) that rounds off
    the ramp's corners. process() fills `values` for one block; while nothing moves it costs one
    fill.
*/
class SmoothedParameterBuffer
{
public:
    /** Sizes `values` (allocates: not on the audio thread) and sets the ramp length and the
        follower's speed; the follower settles in about settleSeconds. */
    void prepare (double sampleRate, int blockSize, double rampSeconds, double settleSeconds);

    /** Jumps to `value` with no ramp and a resting follower. */
    void resetTo (float value) noexcept;

    /** Fills the first numSamples entries of `values` (at most the prepared block size). */
    void process (float target, int numSamples) noexcept;

    /** Whether the last block still moved (ramp running or follower active). */
    bool isMoving() const noexcept { return rampCountdown > 0 || followerActive; }

    float rampValue = 0.0f, rampTarget = 0.0f;
    int rampCountdown = 0;
    float rampStep = 0.0f;
    int rampLength = 0;
    // Double precision: at 96 kHz a float follower's last steps fall below one ulp of its value,
    // so it would stop short of the target with a constant velocity and never settle.
    double followerValue = 0.0, followerVelocity = 0.0;
    float omega = 0.0f;
    float sampleTime = 0.0f;
    float settleThreshold = 1.0e-4f;
    std::vector<float> values;
    bool followerActive = false;
};
} // namespace KorvaneDigital
