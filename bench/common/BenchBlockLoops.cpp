/*
 * Drives a processor with fresh noise for each block; the refill runs inside the timed loop, so
 * its cost is part of the result.
 */
#include "common/BenchBlockLoops.h"

#include "common/BenchSignals.h"

#include <cmath>

namespace bench_support
{
void processOneSecondPerIteration (benchmark::State& state, juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    // Rounded up: 44100 / 512 is 86.1, so 87 blocks run.
    const auto blocksPerSecond = (int) std::ceil (sampleRate / blockSize);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            fillNoise (buffer, random, 0.3f);
            processor.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}
} // namespace bench_support
