#pragma once

#include "dsp_utils/SmoothedBufferValue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/**
    Lets a thread other than the audio thread change what the module chain is wired of (its
    channel set-up: the modules' buses and connections) while the host plays, without a cut and
    without the audio thread ever waiting.

    holdWhile() asks the audio thread to fade the chain's output out over 15 ms (as the power
    switch fades), waits for that fade, keeps the audio thread out of the graph while the change
    is made, then lets the output fade back in. While nothing plays (not prepared, or no blocks
    coming) it makes the change at once. The audio thread only reads and writes atomics: a block
    that finds the chain held plays silence in its place.

    The calls marked "audio thread" may also run while no block runs (preparation).
*/
class ChainHold
{
public:
    static constexpr double fadeSeconds = 0.015;

    //==============================================================================
    /** Sizes the fade; the chain starts faded in (out, while a hold waits). */
    void prepare (double sampleRate, int maximumBlockSize);
    /** No more blocks come until the next preparation: a hold goes ahead at once. */
    void release() noexcept;

    /** Audio thread: true when the graph may run now; leaveGraph() must follow it then. */
    bool enterGraph() noexcept;
    void leaveGraph() noexcept;

    /** Audio thread: fades the chain's output of this block (in place). */
    void applyFade (juce::AudioBuffer<float>& chainOutput) noexcept;
    /** Audio thread: a block in which the chain was not heard (the power switch faded it out):
        the fade goes straight to where it is headed. */
    void passBlockUnheard() noexcept;

    //==============================================================================
    /** Runs change with the chain faded out and the audio thread kept out of the graph. Waits
        for at most the fade and a few host blocks. A hold made within a hold on the same thread
        runs its change at once. Never the audio thread. */
    void holdWhile (const std::function<void()>& change);

    /** False from release() until the next prepare() ends: no block may run the graph. */
    bool isPrepared() const noexcept { return prepared.load(); }

    /** True while this thread holds the chain (within holdWhile's change). */
    bool isHeldByThisThread() const noexcept { return held.load() && holdingThread.load() == std::this_thread::get_id(); }

private:
    /** Sleeps in steps of a millisecond until done() or until no block has come for a while. */
    template <typename Condition>
    void waitWhilePlaying (Condition&& done) const;

    dsputils::SmoothedBufferValue<float> fade;
    std::atomic<bool> prepared { false }, fadeOutRequested { false }, fadedOut { false }, held { false }, inGraph { false };
    std::atomic<juce::uint32> blocksPlayed { 0 };
    std::atomic<int> blockMilliseconds { 0 };

    std::mutex holdLock; // between the threads that hold: never taken on the audio thread
    std::atomic<std::thread::id> holdingThread {};
};
