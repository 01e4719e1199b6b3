#include "Tonewick_core/processor/ChainHold.h"

#include <chrono>
#include <cmath>

void ChainHold::prepare (double sampleRate, int maximumBlockSize)
{
    fade.prepare (sampleRate, maximumBlockSize, fadeSeconds);
    fade.reset (fadeOutRequested.load() ? 0.0f : 1.0f);
    fadedOut = fadeOutRequested.load();
    blockMilliseconds = (int) std::ceil (1000.0 * maximumBlockSize / sampleRate);
    prepared = true;
}

void ChainHold::release() noexcept
{
    prepared = false;
}

//==============================================================================
bool ChainHold::enterGraph() noexcept
{
    // Sequentially consistent on both sides: either the holding thread sees this block inside
    // the graph and waits for it, or this block sees the hold and stays out.
    inGraph.store (true);

    if (! held.load())
        return true;

    inGraph.store (false);
    return false;
}

void ChainHold::leaveGraph() noexcept
{
    inGraph.store (false);
}

void ChainHold::applyFade (juce::AudioBuffer<float>& chainOutput) noexcept
{
    const auto numSamples = chainOutput.getNumSamples();
    fade.process (fadeOutRequested.load() ? 0.0f : 1.0f, numSamples);

    if (fade.wasSmoothingInLastBlock())
    {
        for (int channel = 0; channel < chainOutput.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (chainOutput.getWritePointer (channel), fade.getSmoothedBuffer(), numSamples);
    }
    else if (fade.getCurrentValue() <= 0.0f && ! chainOutput.hasBeenCleared())
    {
        chainOutput.clear();
    }

    fadedOut = ! fade.isSmoothing() && fade.getCurrentValue() <= 0.0f;
    ++blocksPlayed;
}

void ChainHold::passBlockUnheard() noexcept
{
    fade.reset (fadeOutRequested.load() ? 0.0f : 1.0f);
    fadedOut = fadeOutRequested.load();
    ++blocksPlayed;
}

//==============================================================================
template <typename Condition>
void ChainHold::waitWhilePlaying (Condition&& done) const
{
    using Clock = std::chrono::steady_clock;

    // A block that has not come within two block lengths (and 10 ms) is not coming: the host is
    // not playing, and nothing waits for it.
    const auto patience = std::chrono::milliseconds (2 * blockMilliseconds.load() + 10);
    auto lastBlock = blocksPlayed.load();
    auto lastBlockTime = Clock::now();

    while (! done() && prepared.load())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (const auto blocks = blocksPlayed.load(); blocks != lastBlock)
        {
            lastBlock = blocks;
            lastBlockTime = Clock::now();
        }
        else if (Clock::now() - lastBlockTime > patience)
        {
            return;
        }
    }
}

void ChainHold::holdWhile (const std::function<void()>& change)
{
    if (holdingThread.load() == std::this_thread::get_id())
    {
        change();
        return;
    }

    const std::lock_guard<std::mutex> lock (holdLock);
    holdingThread = std::this_thread::get_id();

    fadeOutRequested = true;
    waitWhilePlaying ([this] { return fadedOut.load(); });

    // A block inside the graph ends within its own length; the next one stays out.
    held = true;

    while (inGraph.load())
        std::this_thread::yield();

    change();

    held = false;
    fadeOutRequested = false;
    holdingThread = std::thread::id();
}
