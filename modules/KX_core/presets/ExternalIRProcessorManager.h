#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

/** A product's bookkeeping of its custom impulse-response slots: each slot's display name,
    folder and sample rate, and the hand-over that lets the message thread replace a slot's
    buffer while the audio thread reads it. */
class ExternalIRProcessorManager
{
public:
    /** Called with the slot number after a slot was restored from a state. */
    std::function<void (int)> onIRLoaded = [] (int) {};

    juce::StringArray irNames;
    juce::StringArray irDirectories;
    juce::Array<double> irSampleRates;

    /** Sets the slot's entries by juce::Array's set rules: inside the lists an entry is replaced,
        at or past the end one is appended, a negative slot changes nothing. */
    void setAllIRData (int slot, double sampleRate, juce::StringRef name, juce::StringRef directory);

    //==============================================================================
    /** Audio thread: true when the slot buffers may be read now; then call endAudioRead after
        reading. False while the message thread replaces a buffer: skip the custom response for
        that block. Never waits. */
    bool tryBeginAudioRead() noexcept { return ! buffersBusy.exchange (true, std::memory_order_acquire); }
    void endAudioRead() noexcept { buffersBusy.store (false, std::memory_order_release); }

    /** Message thread: holds the slot buffers for a replacement (a swap, no allocation), waiting
        only for an audio block that is reading them right now. */
    class ScopedBufferReplacement
    {
    public:
        explicit ScopedBufferReplacement (ExternalIRProcessorManager& m) : manager (m)
        {
            while (manager.buffersBusy.exchange (true, std::memory_order_acquire))
                std::this_thread::yield();
        }

        ~ScopedBufferReplacement() { manager.buffersBusy.store (false, std::memory_order_release); }

    private:
        ExternalIRProcessorManager& manager;
        JUCE_DECLARE_NON_COPYABLE (ScopedBufferReplacement)
    };

private:
    std::atomic<bool> buffersBusy { false };
};
