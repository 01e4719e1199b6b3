#include "partitioned_convolution/PartitionedConvolver.h"

#include "partitioned_convolution/Kernels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace partitioned_convolution
{
void PartitionedConvolver::prepare (const float* response, int length, Layout layout)
{
    if (layout.blockSize < 8 || (layout.blockSize & (layout.blockSize - 1)) != 0)
        throw std::invalid_argument ("PartitionedConvolver: the block size must be a power of two of at least 8");

    blockSize = layout.blockSize;
    responseLength = response != nullptr ? std::max (0, length) : 0;
    const auto maximumPartition = std::max (blockSize, layout.maximumPartitionSize);

    headReversed.allocate ((size_t) blockSize);
    for (int t = 0; t < blockSize; ++t)
        if (const auto tap = blockSize - 1 - t; tap < responseLength)
            headReversed[(size_t) t] = response[tap];

    history.allocate (2 * (size_t) blockSize);
    tailOutput.allocate ((size_t) blockSize);

    // Level sizes grow fourfold; a level of size L starts at tap L (the first) or 2 L, and hands
    // over at 2 (4 L) to the next unless the response ends within that or no larger level is allowed.
    levels.clear();
    int start = blockSize, size = blockSize;
    while (start < responseLength)
    {
        const auto nextSize = size * 4;
        const bool last = nextSize > maximumPartition || responseLength <= 2 * nextSize;
        const auto end = last ? responseLength : 2 * nextSize;
        const auto numPartitions = (end - start + size - 1) / size;

        levels.emplace_back();
        prepareLevel (levels.back(), response + start, std::min (end, responseLength) - start, size, numPartitions);

        scheduleTransforms (levels.back());
        start = end;
        size = nextSize;
    }

    reset();
}

void PartitionedConvolver::scheduleTransforms (Level& level)
{
    // Every level's jobs start in the same frame whenever a larger level's does, and a smaller
    // level's steps repeat within a larger level's job. So a step of this level is free when, for
    // each smaller spread level, it falls on neither of that level's transform steps modulo that
    // level's job length. The forward transform takes the earliest free step, the inverse the
    // latest one (its result is due after the job's last step).
    const auto isFree = [this, &level] (int step)
    {
        for (size_t n = 1; n < levels.size() && &levels[n] != &level; ++n)
        {
            const auto phase = step % levels[n].ticksPerJob;
            if (phase == levels[n].forwardTick || phase == levels[n].inverseTick)
                return false;
        }
        return true;
    };

    level.inverseTick = level.ticksPerJob - 1;
    while (level.inverseTick > 1 && ! isFree (level.inverseTick))
        --level.inverseTick;

    level.forwardTick = 0;
    while (level.forwardTick < level.inverseTick - 1 && ! isFree (level.forwardTick))
        ++level.forwardTick;

    if (level.forwardTick > 0)
        level.pendingWindow.allocate (2 * (size_t) level.size);
}

void PartitionedConvolver::prepareLevel (Level& level, const float* taps, int numTaps, int partitionSize, int numPartitions)
{
    level.size = partitionSize;
    level.numPartitions = numPartitions;
    level.bins = partitionSize + 1;
    level.binStride = (int) paddedLength ((size_t) level.bins);
    level.ticksPerJob = partitionSize / blockSize;
    level.fft.prepare (2 * partitionSize);

    const auto spectrumFloats = 2 * (size_t) level.binStride;
    level.responseSpectra.allocate (spectrumFloats * (size_t) numPartitions);
    level.inputSpectra.allocate (spectrumFloats * (size_t) numPartitions);
    level.window.allocate (2 * (size_t) partitionSize);
    level.accumulator.allocate (spectrumFloats);
    level.timeScratch.allocate (2 * (size_t) partitionSize);
    level.results.allocate (2 * (size_t) partitionSize);

    // Each partition's spectrum, scaled so the unnormalised inverse gives the convolution.
    const auto scale = 1.0f / (float) (2 * partitionSize);
    for (int j = 0; j < numPartitions; ++j)
    {
        level.timeScratch.clear();
        const auto first = j * partitionSize;
        const auto count = std::min (partitionSize, numTaps - first);
        for (int n = 0; n < count; ++n)
            level.timeScratch[(size_t) n] = taps[first + n] * scale;

        auto* spectrum = level.responseSpectra.data() + spectrumFloats * (size_t) j;
        level.fft.forward (level.timeScratch.data(), spectrum, spectrum + level.binStride);
    }
}

void PartitionedConvolver::reset() noexcept
{
    history.clear();
    tailOutput.clear();
    position = 0;
    framesDone = 0;

    for (auto& level : levels)
    {
        level.inputSpectra.clear();
        level.window.clear();
        level.accumulator.clear();
        level.results.clear();
        level.newestSpectrum = 0;
        level.filled = 0;
        level.tick = -1;
        level.jobsDone = 0;
    }
}

std::vector<int> PartitionedConvolver::getPartitionSizes() const
{
    std::vector<int> sizes { blockSize };
    for (const auto& level : levels)
        sizes.push_back (level.size);
    return sizes;
}

void PartitionedConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (blockSize <= 0)
        return;

    while (numSamples > 0)
    {
        const auto count = std::min (numSamples, blockSize - position);
        auto* frame = history.data() + blockSize;
        std::memmove (frame + position, input, (size_t) count * sizeof (float));

        // The head's taps over this part of the frame, then what the partitions add. The output
        // may be the input, which is already in the history.
        kernels::directForm (headReversed.data(), history.data() + position + 1, output, count, blockSize);
        kernels::addScaled (output, tailOutput.data() + position, 1.0f, count);

        position += count;
        input += count;
        output += count;
        numSamples -= count;

        if (position == blockSize)
            onFrameComplete();
    }
}

void PartitionedConvolver::transformWindow (Level& level, const float* window) noexcept
{
    level.newestSpectrum = (level.newestSpectrum + 1) % level.numPartitions;
    auto* spectrum = level.inputSpectra.data() + 2 * (size_t) level.binStride * (size_t) level.newestSpectrum;
    level.fft.forward (const_cast<float*> (window), spectrum, spectrum + level.binStride);
    level.accumulator.clear();
}

void PartitionedConvolver::multiplyPartitions (Level& level, int first, int last) noexcept
{
    const auto stride = (size_t) level.binStride;
    auto* accRe = level.accumulator.data();
    auto* accIm = accRe + stride;

    for (int j = first; j < last; ++j)
    {
        const auto slot = (level.newestSpectrum - j + level.numPartitions) % level.numPartitions;
        const auto* x = level.inputSpectra.data() + 2 * stride * (size_t) slot;
        const auto* h = level.responseSpectra.data() + 2 * stride * (size_t) j;
        kernels::complexMultiplyAdd (accRe, accIm, x, x + stride, h, h + stride, level.binStride);
    }
}

void PartitionedConvolver::inverseInto (Level& level, float* destination) noexcept
{
    auto* accRe = level.accumulator.data();
    level.fft.inverse (accRe, accRe + level.binStride, level.timeScratch.data());
    std::memcpy (destination, level.timeScratch.data() + level.size, (size_t) level.size * sizeof (float));
}

void PartitionedConvolver::onFrameComplete() noexcept
{
    ++framesDone;
    position = 0;
    const auto* frame = history.data() + blockSize;

    if (! levels.empty())
    {
        // First partitions: every frame, due with the next one.
        auto& first = levels.front();
        transformWindow (first, history.data());
        multiplyPartitions (first, 0, first.numPartitions);
        inverseInto (first, tailOutput.data());

        const auto now = framesDone * (std::uint64_t) blockSize; // time of the next frame's first sample

        for (size_t n = 1; n < levels.size(); ++n)
        {
            auto& level = levels[n];

            // A running job takes its next step: the forward transform if it waited, products
            // spread evenly over the steps after it, then the inverse.
            if (level.tick >= 0)
            {
                ++level.tick;
                if (level.tick == level.forwardTick)
                    transformWindow (level, level.pendingWindow.data());

                const auto productSteps = level.inverseTick - level.forwardTick;
                const auto step = std::max (0, level.tick - level.forwardTick);
                const auto from = level.numPartitions * std::max (0, step - 1) / productSteps;
                const auto to = level.numPartitions * step / productSteps;
                multiplyPartitions (level, from, to);

                if (level.tick == level.inverseTick)
                {
                    inverseInto (level, level.results.data() + (size_t) level.size * (level.jobsDone & 1));
                    ++level.jobsDone;
                    level.tick = -1;
                }
            }

            std::memcpy (level.window.data() + level.size + level.filled, frame, (size_t) blockSize * sizeof (float));
            level.filled += blockSize;

            if (level.filled == level.size)
            {
                if (level.forwardTick == 0)
                    transformWindow (level, level.window.data());
                else
                    std::memcpy (level.pendingWindow.data(), level.window.data(), 2 * (size_t) level.size * sizeof (float));

                std::memcpy (level.window.data(), level.window.data() + level.size, (size_t) level.size * sizeof (float));
                level.filled = 0;
                level.tick = 0;
            }

            // Job m's result is heard during frame m + 2 of this level.
            const auto levelFrame = now / (std::uint64_t) level.size;
            const auto offset = (size_t) (now % (std::uint64_t) level.size);
            const auto* segment = level.results.data() + (size_t) level.size * (levelFrame & 1) + offset;
            kernels::addScaled (tailOutput.data(), segment, 1.0f, blockSize);
        }
    }

    std::memcpy (history.data(), frame, (size_t) blockSize * sizeof (float));
}
} // namespace partitioned_convolution
