/*
 * Compares the partitioned convolver with a plain double-precision convolution over many response
 * lengths, partition layouts and block sequences. Each check prepares a convolver with a response,
 * streams a signal through process block by block and looks at the collected output. Further tests
 * cover latency, reset and an empty response.
 */
#include "partitioned_convolution/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using partitioned_convolution::PartitionedConvolver;

namespace
{
// The seed makes the noise repeatable. Sample n is scaled by exp(-decayPerSample * n), so the
// default of 0 leaves the noise at full level.
std::vector<float> randomSignal (int length, unsigned seed, float decayPerSample = 0.0f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> values ((size_t) length);
    for (int n = 0; n < length; ++n)
        values[(size_t) n] = distribution (generator) * std::exp (-decayPerSample * (float) n);
    return values;
}

// The reference result, cut to the input's length, so the tail after the input is not compared.
// The bound k <= n treats input before the start as silence and keeps the unsigned n - k from
// wrapping.
std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& response)
{
    std::vector<double> output (input.size(), 0.0);
    for (size_t n = 0; n < input.size(); ++n)
        for (size_t k = 0; k < response.size() && k <= n; ++k)
            output[n] += (double) response[k] * (double) input[n - k];
    return output;
}

// Largest error relative to the output's peak.
double relativeError (const std::vector<float>& actual, const std::vector<double>& expected)
{
    // Starts just above zero so that a silent expected output does not lead to a division by zero.
    double peak = 1.0e-30, error = 0.0;
    for (size_t n = 0; n < expected.size(); ++n)
    {
        peak = std::max (peak, std::abs (expected[n]));
        error = std::max (error, std::abs ((double) actual[n] - expected[n]));
    }
    return error / peak;
}

// Runs input through the convolver in blocks whose sizes cycle through blockSizes.
std::vector<float> runInBlocks (PartitionedConvolver& convolver, const std::vector<float>& input,
                                const std::vector<int>& blockSizes, bool inPlace)
{
    std::vector<float> output (input.size()), scratch;
    size_t start = 0, next = 0;
    while (start < input.size())
    {
        // Sizes {128, 7} give blocks of 128, 7, 128, 7 and so on, with the last one shortened to
        // what is left. The list must not be empty, and its sizes must be positive for start to
        // advance.
        const auto length = std::min ((size_t) blockSizes[next++ % blockSizes.size()], input.size() - start);
        if (inPlace)
        {
            // Input and output are the same buffer here. Working on a copy keeps the caller's
            // input intact for the other pass.
            scratch.assign (input.begin() + (long) start, input.begin() + (long) (start + length));
            convolver.process (scratch.data(), scratch.data(), (int) length);
            std::copy (scratch.begin(), scratch.end(), output.begin() + (long) start);
        }
        else
        {
            convolver.process (input.data() + start, output.data() + start, (int) length);
        }
        start += length;
    }
    return output;
}

struct Case
{
    // Also used as the seed, and it sets the decay, so cases of equal length share one response.
    int responseLength;
    PartitionedConvolver::Layout layout;
    // Sizes of the blocks passed to process, chosen independently of the layout's own block size;
    // the results must not depend on how the two line up.
    std::vector<int> blockSizes;
};
} // namespace

TEST (PartitionedConvolver, MatchesDirectConvolutionForManyLengthsLayoutsAndBlockSequences)
{
    // Lengths 63, 64 and 65 fall just below, on and just above one block of 64. Equal layout
    // values keep the partitions uniform, while a larger second value lets them grow up to that
    // size.
    const std::vector<Case> cases {
        { 1, { 64, 8192 }, { 128 } },
        { 63, { 64, 8192 }, { 1, 2, 3 } },
        { 64, { 64, 8192 }, { 64 } },
        { 65, { 64, 8192 }, { 128, 7 } },
        { 300, { 64, 64 }, { 128 } },              // uniform only
        { 1262, { 64, 64 }, { 37, 500, 1, 128 } }, // a trimmed cabinet, uniform
        { 1262, { 128, 128 }, { 128 } },
        { 1262, { 64, 8192 }, { 256, 3, 64 } },
        { 2049, { 32, 8192 }, { 33, 4096 } },      // two larger levels
        { 6000, { 64, 1024 }, { 100, 1000, 17 } }, // largest partitions capped
        { 24000, { 64, 8192 }, { 128 } },          // a room: three larger levels
        { 24000, { 128, 8192 }, { 5000, 1, 127, 129 } },
        { 12000, { 8, 8192 }, { 100, 3 } },        // four larger levels, their transforms staggered
    };

    for (const auto& c : cases)
    {
        // A decay of 3 / length brings the envelope down to exp(-3), about 5 percent, at the end,
        // so late partitions still weigh enough for an error there to show.
        const auto response = randomSignal (c.responseLength, (unsigned) c.responseLength, 3.0f / (float) c.responseLength);
        // The input outlasts the response by 3 × 8192 samples, so even the largest partitions in
        // the table are filled several times with the full response in use.
        const auto input = randomSignal (c.responseLength + 3 * 8192, 7);
        const auto expected = directConvolution (input, response);

        for (const bool inPlace : { false, true })
        {
            // A fresh convolver for each pass, so no history from the first pass reaches the
            // second.
            PartitionedConvolver convolver;
            convolver.prepare (response.data(), (int) response.size(), c.layout);
            const auto output = runInBlocks (convolver, input, c.blockSizes, inPlace);
            EXPECT_LT (relativeError (output, expected), 1.0e-6)
                << "length " << c.responseLength << ", block " << c.layout.blockSize << ", largest "
                << c.layout.maximumPartitionSize << (inPlace ? ", in place" : "");
        }
    }
}

// Convolving with a unit impulse returns the response itself, so a delay of even one sample would
// show as a large error.
TEST (PartitionedConvolver, AnImpulseGivesTheResponseBackWithNoLatencyAndResetForgetsThePast)
{
    const auto response = randomSignal (20000, 3, 0.0002f);
    PartitionedConvolver convolver;
    convolver.prepare (response.data(), (int) response.size(), {});
    // Makes sure the response is long enough to bring more than three partition sizes into play;
    // otherwise the test would say little about how they join.
    ASSERT_GT (convolver.getPartitionSizes().size(), 3u);

    // The second run repeats the first after noise and a reset, so history that survived the reset
    // would appear as an error in its output.
    for (int run = 0; run < 2; ++run)
    {
        std::vector<float> input (response.size() + 1000, 0.0f);
        input[0] = 1.0f;
        const auto output = runInBlocks (convolver, input, { 128 }, false);

        double peakError = 0.0;
        for (size_t n = 0; n < response.size(); ++n)
            peakError = std::max (peakError, (double) std::abs (output[n] - response[n]));
        EXPECT_LT (peakError, 1.0e-6) << "run " << run;
        // Compared exactly: a product with 1.0 in direct form has no rounding, whereas samples
        // that go through a transform need the tolerance above.
        EXPECT_EQ (output[0], response[0]) << "the first sample comes from the direct-form head";
        // The input is 1000 samples longer than the response, and past its end the output must
        // fall silent.
        for (size_t n = response.size(); n < output.size(); ++n)
            ASSERT_LT (std::abs (output[n]), 1.0e-6f) << "sample " << n;

        // Leave a tail in flight, then reset: the next run must start from silence.
        std::vector<float> noise = randomSignal (777, 9);
        convolver.process (noise.data(), noise.data(), (int) noise.size());
        convolver.reset();
    }
}

TEST (PartitionedConvolver, AnEmptyResponseGivesSilence)
{
    PartitionedConvolver convolver;
    // A null pointer is allowed together with length 0. The convolver must still write its output:
    // processing is in place, so doing nothing would leave the noise in the buffer.
    convolver.prepare (nullptr, 0, {});
    auto input = randomSignal (300, 1);
    convolver.process (input.data(), input.data(), (int) input.size());
    for (const auto sample : input)
        ASSERT_EQ (sample, 0.0f);
}
