#pragma once

#include "audio_file_data/AudioFileData.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kx
{
/**
    One channel of zero-latency convolution (JUCE's non-uniform partitioned convolution, head of
    256 samples) with a fixed set of numbered response slots.

    Responses are stored into slots off the audio thread. For every slot the engine keeps a
    ready-made copy of the response's first channel, so that selecting a slot from the audio
    thread only moves that copy into the convolution's loader queue: nothing is copied or
    allocated there. Once a copy has been handed over, restageSlots() (message thread) makes the
    next one; a selection that finds no copy ready simply waits for it and is retried at every
    process() call.

    The convolution prepares a new response on its own background loader thread, brings it to the
    processing rate, optionally trims and normalises it, and cross-fades to it by itself.
*/
class ConvolutionEngine
{
public:
    using Trim = juce::dsp::Convolution::Trim;
    using Normalise = juce::dsp::Convolution::Normalise;
    using ResponsePtr = std::shared_ptr<const audio_file_data::AudioFileData>;

    static constexpr int headSize = 256;

    explicit ConvolutionEngine (int numSlots = 1);
    ~ConvolutionEngine();

    //==============================================================================
    // Off the audio thread.

    /** Prepares for one channel at sampleRate. The selected response is handed over before the
        convolution is prepared, so it is in place at once (no cross-fade from silence). */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Stores a response in a slot. An empty response (no frames or no sample rate) or an unknown
        slot is refused and changes nothing. A selection of this slot must be made again for a
        new response to be heard. */
    bool setSlotResponse (int slot, ResponsePtr response);

    /** Makes a fresh hand-over copy for every slot whose copy was used or is out of date. */
    void restageSlots();

    /** True when the audio thread has used a copy that restageSlots() has not replaced yet. */
    bool needsRestage() const noexcept { return restageRequested.load(); }

    //==============================================================================
    // Any thread; lock-free and allocation-free unless loadImmediately is set.

    /** Selects a slot. With loadImmediately the response is handed to the convolution now, from
        the calling thread, which allocates and must not overlap process() (the convolution's
        loads and processing are not safe to interleave): use it only while processing is
        stopped, as when preparing. Otherwise the audio thread hands it over at its next
        process() call. Choosing again what the
        convolution already runs loads nothing, so its tail carries on. Returns false, changing
        nothing, when the slot is unknown or holds no response. */
    bool selectSlot (int slot, bool loadImmediately, Trim trim, Normalise normalise);

    bool hasResponse (int slot) const noexcept;
    int getSelectedSlot() const noexcept { return slotOf (currentSelection.load()); }
    bool isLoadPending() const noexcept { return pendingSelection.load() >= 0; }

    /** Length in samples of the response the convolution is running (after its own trimming and
        resampling); 0 before preparation. */
    int getCurrentResponseLength() const { return convolution.getCurrentIRSize(); }

    //==============================================================================
    // Audio thread.

    /** Hands over a pending selection when its copy is ready, then convolves block in place
        (only its first channel). */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Clears the convolution's state and ends a cross-fade between responses. */
    void reset() noexcept;

private:
    enum StageState { empty = 0, ready = 1, busy = 2 };

    struct Slot
    {
        ResponsePtr source;                        // message thread only
        juce::uint64 sourceVersion = 0;            // message thread only
        std::atomic<juce::uint64> publishedVersion { 0 };
        juce::AudioBuffer<float> staged;           // these two belong to whoever moved stageState to busy
        juce::uint64 stagedVersion = 0;
        double stagedSampleRate = 0.0;
        std::atomic<int> stageState { empty };
        std::atomic<bool> available { false };
    };

    static int encode (int slot, Trim trim, Normalise normalise) noexcept;
    static int slotOf (int selection) noexcept { return selection < 0 ? -1 : selection >> 2; }
    static Trim trimOf (int selection) noexcept { return (selection & 2) != 0 ? Trim::yes : Trim::no; }
    static Normalise normaliseOf (int selection) noexcept { return (selection & 1) != 0 ? Normalise::yes : Normalise::no; }

    bool isValidSlot (int slot) const noexcept { return juce::isPositiveAndBelow (slot, (int) slots.size()); }
    void loadCopyNow (int selection);
    bool handOverStagedCopy (int selection) noexcept;
    void stage (Slot& slot);

    std::vector<std::unique_ptr<Slot>> slots;
    juce::CriticalSection stagingLock; // between the threads that store and stage; never the audio thread
    std::atomic<int> pendingSelection { -1 }, currentSelection { -1 };
    std::atomic<juce::uint64> loadedVersion { 0 }; // of the response in currentSelection's slot
    std::atomic<bool> restageRequested { false };
    int preparedBlockSize = 0;

    // Last member: its loader thread stops before anything it might still read goes away.
    juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { headSize } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionEngine)
};
} // namespace kx
