#pragma once

#include <cstdint>
#include <vector>

namespace KorvaneDigital
{
/**
    Multi-channel sample store of one side of the resampler.

    Samples are addressed by buffer position; absolute index = position + timeOffset. When the
    store runs full, compaction keeps the last historySize samples at the front, so the
    interpolation kernel always finds its left-hand neighbours.
*/
struct ResampleBuffer
{
    std::vector<std::vector<float>> channels;
    int64_t writePosition = 0;
    int64_t timeOffset = 0;
    int historySize = 0;

    /** capacity new samples per call plus historySize kept samples, all zero. */
    void prepare (int capacity, int history, int numChannels)
    {
        historySize = history;
        channels.assign ((size_t) numChannels, std::vector<float> ((size_t) (capacity + history), 0.0f));
        writePosition = history;
        timeOffset = -history;
    }

    /** Back to the prepared positions with every sample zeroed; keeps the storage. */
    void reset() noexcept
    {
        for (auto& channel : channels)
            std::fill (channel.begin(), channel.end(), 0.0f);
        writePosition = historySize;
        timeOffset = -historySize;
    }

    int64_t storageSize() const noexcept { return channels.empty() ? 0 : (int64_t) channels.front().size(); }
    int64_t freeSpace() const noexcept { return storageSize() - writePosition; }

    void compact() noexcept
    {
        if (writePosition < historySize)
            return;

        const auto first = writePosition - historySize;
        for (auto& channel : channels)
            std::copy (channel.begin() + first, channel.begin() + writePosition, channel.begin());

        timeOffset += first;
        writePosition = historySize;
    }

    /** Appends n samples of count channels; buffer channels beyond count (or with a null
        pointer) get zeros. */
    void push_back (const float* const* source, int count, int n) noexcept
    {
        if (source == nullptr || count <= 0 || n <= 0 || channels.empty())
            return;

        if (freeSpace() < n)
            compact();

        for (size_t ch = 0; ch < channels.size(); ++ch)
        {
            auto& channel = channels[ch];
            if ((int64_t) channel.size() < writePosition + n)
                continue;

            auto* destination = channel.data() + writePosition;
            const auto* input = (int) ch < count ? source[ch] : nullptr;

            if (input != nullptr)
                std::copy (input, input + n, destination);
            else
                std::fill (destination, destination + n, 0.0f);
        }

        writePosition += n;
    }
};
} // namespace KorvaneDigital
