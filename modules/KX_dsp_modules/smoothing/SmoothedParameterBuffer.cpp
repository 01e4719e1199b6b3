/*
 * Each block passes through one buffer twice: process() first writes a linear ramp into values,
 * then overwrites it in place with a follower chasing that ramp. Ramp and follower state carry
 * over between blocks, so prepare() has to come first, and resetTo() places both stages on a
 * value.
 */
#include "KX_dsp_modules/smoothing/SmoothedParameterBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KorvaneDigital
{
namespace
{
    bool sameValue (float a, float b) noexcept
    {
        // Equal infinities must match here, since their difference below would be NaN.
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;

        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
    }
}

void SmoothedParameterBuffer::prepare (double sampleRate, int blockSize, double rampSeconds, double settleSeconds)
{
    rampLength = (int) std::floor ((float) sampleRate * (float) rampSeconds);
    rampValue = rampTarget;
    rampCountdown = 0;
    followerValue = 0.0;
    followerVelocity = 0.0;
    sampleTime = (float) (1.0 / sampleRate);
    // From rest, (1 + 3)e^-3, about 20% of a step, remains after settleSeconds.
    omega = (float) (3.0 / std::max (1.0e-6, settleSeconds));
    values.resize ((size_t) std::max (0, blockSize), 0.0f);
}

void SmoothedParameterBuffer::resetTo (float value) noexcept
{
    rampValue = rampTarget = value;
    rampCountdown = 0;
    followerValue = value;
    followerVelocity = 0.0;
    std::fill (values.begin(), values.end(), value);
    followerActive = false;
}

void SmoothedParameterBuffer::process (float target, int numSamples) noexcept
{
    numSamples = std::clamp (numSamples, 0, (int) values.size());

    if (! sameValue (target, rampTarget))
    {
        if (rampLength < 1)
        {
            rampValue = rampTarget = target;
            rampCountdown = 0;
        }
        else
        {
            rampTarget = target;
            rampCountdown = rampLength;
            // Starting from the present rampValue keeps a retarget in mid-ramp free of jumps; the
            // new ramp takes the full rampLength again.
            rampStep = (target - rampValue) / (float) rampLength;
        }
    }

    if (! isMoving())
    {
        std::fill (values.begin(), values.begin() + numSamples, target);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float v = rampTarget;
        if (rampCountdown >= 1)
        {
            // The last step lands exactly on the target, dropping accumulated rounding: 0 to 1
            // over 4 samples gives 0.25, 0.5, 0.75, 1.
            if (--rampCountdown == 0)
                rampValue = rampTarget;
            else
                rampValue += rampStep;
            v = rampValue;
        }
        values[(size_t) i] = v;
    }

    // The exact one-sample step of a critically damped second-order system chasing the ramp
    // value held over the sample.
    const double w = omega, dt = sampleTime;
    const auto decay = std::exp (-w * dt);
    bool active = false;
    for (int i = 0; i < numSamples; ++i)
    {
        const double u = values[(size_t) i];
        const auto e = followerValue - u;
        // Both must be small, as a follower crossing the ramp at speed has not settled. The sample
        // then keeps its ramp value.
        if (std::abs (e) < settleThreshold && std::abs (followerVelocity) < settleThreshold)
            continue;

        const auto h = followerVelocity + w * e;
        followerValue = u + (e + h * dt) * decay;
        followerVelocity = ((1.0 - w * dt) * h - w * e) * decay;
        values[(size_t) i] = (float) followerValue;
        active = true;
    }
    // One moving sample keeps the follower running for the next block, even after the ramp ends.
    followerActive = active;
}
} // namespace KorvaneDigital
