#pragma once

#include "partitioned_convolution/AlignedBuffer.h"
#include "partitioned_convolution/RealFft.h"

#include <cstdint>
#include <vector>

namespace partitioned_convolution
{
/**
    One channel of zero-latency convolution with one response.

    The response's first `blockSize` taps run in direct form, over whatever part of a frame a
    call brings; the taps behind them run in uniform partitions of `blockSize` (FFT size
    2 * blockSize) whose output for the next `blockSize` samples is computed each time a
    partition's worth of input is in. A long response continues in larger partitions (each level
    four times the one before, up to `maximumPartitionSize`); a level of size L starts at tap
    2 L, so its result is due one full partition after its input is complete. Its work is spread
    over the frames of that partition: the forward transform early, the products evenly, the
    inverse near the end; the larger levels' transforms are staggered so that no two of them
    fall in the same frame.

    The host's block size plays no part: process() takes any number of samples, in place or not.
    prepare() allocates; process() and reset() neither allocate nor lock.
*/
class PartitionedConvolver
{
public:
    struct Layout
    {
        int blockSize = 64;              // direct-form head and first partitions; a power of two
        int maximumPartitionSize = 8192; // equal to blockSize: uniform partitions only
    };

    PartitionedConvolver() = default;
    PartitionedConvolver (const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator= (const PartitionedConvolver&) = delete;

    /** Takes a copy of the response (length >= 1 taps; an empty one convolves to silence). */
    void prepare (const float* response, int length, Layout layout);

    /** Convolves numSamples of input into output (which may be the input). */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Clears every past input: the next sample starts from silence. */
    void reset() noexcept;

    int getResponseLength() const noexcept { return responseLength; }
    bool isPrepared() const noexcept { return blockSize > 0; }

    /** Partition sizes in use, smallest first (the head's size first); for tests and benchmarks. */
    std::vector<int> getPartitionSizes() const;

private:
    struct Level
    {
        int size = 0;               // partition size L; transforms of 2 L
        int numPartitions = 0;
        int bins = 0, binStride = 0;
        RealFft fft;
        AlignedBuffer responseSpectra; // numPartitions x (re, im), binStride each
        AlignedBuffer inputSpectra;    // ring of numPartitions x (re, im)
        AlignedBuffer window;          // the last 2 L input samples
        AlignedBuffer pendingWindow;   // the window a job transforms after its first frame
        AlignedBuffer accumulator;     // re, im
        AlignedBuffer timeScratch;     // 2 L
        AlignedBuffer results;         // two segments of L output samples
        int newestSpectrum = 0;
        int filled = 0;                // input samples in the window's second half
        int tick = -1;                 // step of the running job; -1 when idle
        int ticksPerJob = 1;
        int forwardTick = 0;           // the job's step that runs the forward transform
        int inverseTick = 1;           // the job's step that runs the inverse (and the last products)
        std::uint64_t jobsDone = 0;
    };

    void prepareLevel (Level& level, const float* taps, int numTaps, int partitionSize, int numPartitions);
    void scheduleTransforms (Level& level);
    void onFrameComplete() noexcept;
    void transformWindow (Level& level, const float* window) noexcept;
    void multiplyPartitions (Level& level, int first, int last) noexcept;
    void inverseInto (Level& level, float* destination) noexcept;

    int blockSize = 0;
    int responseLength = 0;
    AlignedBuffer headReversed;   // blockSize taps, last first
    AlignedBuffer history;        // previous frame then the frame being filled (2 blockSize)
    AlignedBuffer tailOutput;     // what the partitions add to the frame being filled
    int position = 0;             // samples of the current frame already in
    std::uint64_t framesDone = 0;
    bool hasFirstLevel = false;
    std::vector<Level> levels;    // levels[0] runs every frame (size blockSize); the rest are spread
};
} // namespace partitioned_convolution
