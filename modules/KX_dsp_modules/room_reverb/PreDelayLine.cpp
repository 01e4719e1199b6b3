#include "KX_dsp_modules/room_reverb/PreDelayLine.h"

#include "dsp_utils/FiniteSignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kx
{
void PreDelayLine::prepare (int newMaximumDelay, int maximumBlockSize)
{
    maximumDelay = std::max (0, newMaximumDelay);
    // The four interpolation points reach back to the delay plus two samples behind the block's
    // first sample, and the block itself is written before it is read.
    ringSize = maximumDelay + 3 + std::max (1, maximumBlockSize);
    mirrored.assign (2 * (size_t) ringSize, 0.0f);
    reset();
}

void PreDelayLine::reset() noexcept
{
    std::fill (mirrored.begin(), mirrored.end(), 0.0f);
    writePosition = 0;
}

void PreDelayLine::process (float* samples, int numSamples, float delay) noexcept
{
    if (ringSize == 0 || numSamples <= 0)
        return;

    numSamples = std::min (numSamples, ringSize - maximumDelay - 3);

    // The block into both copies of the ring.
    for (int done = 0; done < numSamples;)
    {
        const auto run = std::min (numSamples - done, ringSize - writePosition);
        std::memcpy (mirrored.data() + writePosition, samples + done, (size_t) run * sizeof (float));
        std::memcpy (mirrored.data() + ringSize + writePosition, samples + done, (size_t) run * sizeof (float));
        writePosition = (writePosition + run) % ringSize;
        done += run;
    }

    // Split as JUCE's line does: from one sample on, the fraction lies in [1, 2) and the points
    // are the delay's integer part minus one and the three before it.
    delay = dsputils::clampedOr (delay, 0.0f, (float) maximumDelay, 0.0f);
    auto delayInt = (int) std::floor (delay);
    auto delayFrac = delay - (float) delayInt;
    if (delayInt >= 1)
    {
        delayFrac++;
        delayInt--;
    }

    const auto d1 = delayFrac - 1.f;
    const auto d2 = delayFrac - 2.f;
    const auto d3 = delayFrac - 3.f;
    const auto c1 = -d1 * d2 * d3 / 6.f;
    const auto c2 = d2 * d3 * 0.5f;
    const auto c3 = -d1 * d3 * 0.5f;
    const auto c4 = d1 * d2 / 6.f;

    // The block's first sample sits at `first` in the second copy; its k-th interpolation point
    // lies delayInt + k samples before it.
    const auto first = ringSize + writePosition - numSamples;
    const float* value1 = mirrored.data() + first - delayInt;
    const float* value2 = value1 - 1;
    const float* value3 = value1 - 2;
    const float* value4 = value1 - 3;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = value1[i] * c1 + delayFrac * (value2[i] * c2 + value3[i] * c3 + value4[i] * c4);
}
} // namespace kx
