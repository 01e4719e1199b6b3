#pragma once

#include "audio_file_data/AudioFileData.h"
#include "partitioned_convolution/ConvolutionResponse.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kx
{
/**
    One channel of zero-latency convolution (our partitioned convolver, uniform partitions) with a
    fixed set of numbered response slots.

    Responses are stored into slots off the audio thread. For every slot the engine keeps a
    ready-made convolver of the response's first channel, already at the processing rate and in
    both trimmed and untrimmed form, so that selecting a slot from the audio thread only moves
    that convolver in: nothing is built, copied or allocated there. Once one has been handed over,
    restageSlots() (message thread) builds the next one and frees the one that faded out; a
    selection that finds nothing ready simply waits for it and is retried at every process() call.

    A new response is cross-faded in over 50 ms (linearly, from the one playing before; from the
    dry signal when none was). Trimming cuts what lies below -80 dB at both ends; normalising
    scales to 0.125 / sqrt (energy) at the processing rate, otherwise the response keeps the
    loudness it had at its own rate.
*/
class ConvolutionEngine
{
public:
    enum class Trim { no, yes };
    enum class Normalise { no, yes };
    using ResponsePtr = std::shared_ptr<const audio_file_data::AudioFileData>;

    static constexpr int partitionSize = 64;

    explicit ConvolutionEngine (int numSlots = 1);
    ~ConvolutionEngine();

    //==============================================================================
    // Off the audio thread.

    /** Prepares for one channel at sampleRate. The selected response is built here, so it is in
        place at once (no cross-fade from the dry signal). */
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
        the calling thread, which allocates and must not overlap process(): use it only while
        processing is stopped, as when preparing. Otherwise the audio thread hands it over at its next
        process() call. Choosing again what the
        convolution already runs loads nothing, so its tail carries on. Returns false, changing
        nothing, when the slot is unknown or holds no response. */
    bool selectSlot (int slot, bool loadImmediately, Trim trim, Normalise normalise);

    bool hasResponse (int slot) const noexcept;
    int getSelectedSlot() const noexcept { return slotOf (currentSelection.load()); }
    bool isLoadPending() const noexcept { return pendingSelection.load() >= 0; }

    /** Length in samples of the response the convolution is running (after trimming and
        resampling); 0 before preparation. */
    int getCurrentResponseLength() const noexcept { return currentLength.load(); }

    //==============================================================================
    // Audio thread.

    /** Hands over a pending selection when its copy is ready, then convolves block in place
        (only its first channel). */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Clears the convolution's state and ends a cross-fade between responses. Audio thread or
        while processing is stopped. */
    void reset() noexcept;

private:
    enum StageState { empty = 0, ready = 1, busy = 2 };

    /** A response ready to run at one rate: untrimmed and trimmed (the same object when trimming
        removes nothing), with the gain normalising would give each. */
    struct Prepared
    {
        std::unique_ptr<partitioned_convolution::MultichannelConvolver> forms[2]; // [trimmed]
        float gains[2][2] {};                                                       // [trimmed][normalised]
        double sampleRate = 0.0;

        partitioned_convolution::MultichannelConvolver& form (bool trimmed) noexcept { return *forms[trimmed && forms[1] != nullptr ? 1 : 0]; }
    };

    struct Slot
    {
        ResponsePtr source;                        // message thread only
        juce::uint64 sourceVersion = 0;            // message thread only
        std::atomic<juce::uint64> publishedVersion { 0 };
        std::unique_ptr<Prepared> staged;          // these two belong to whoever moved stageState to busy
        juce::uint64 stagedVersion = 0;
        std::atomic<int> stageState { empty };
        std::atomic<bool> available { false };
    };

    static int encode (int slot, Trim trim, Normalise normalise) noexcept;
    static int slotOf (int selection) noexcept { return selection < 0 ? -1 : selection >> 2; }
    static bool trimOf (int selection) noexcept { return (selection & 2) != 0; }
    static bool normaliseOf (int selection) noexcept { return (selection & 1) != 0; }

    bool isValidSlot (int slot) const noexcept { return juce::isPositiveAndBelow (slot, (int) slots.size()); }
    std::unique_ptr<Prepared> build (const audio_file_data::AudioFileData& response) const;
    void loadCopyNow (int selection);
    bool handOverStagedCopy (int selection) noexcept;
    void install (std::unique_ptr<Prepared> prepared, int selection, bool crossfade) noexcept;
    void stage (Slot& slot);
    void processPart (juce::dsp::AudioBlock<float> part) noexcept;
    void retirePrevious() noexcept;

    std::vector<std::unique_ptr<Slot>> slots;
    juce::CriticalSection stagingLock; // between the threads that store and stage; never the audio thread
    std::atomic<int> pendingSelection { -1 }, currentSelection { -1 };
    std::atomic<juce::uint64> loadedVersion { 0 }; // of the response in currentSelection's slot
    std::atomic<bool> restageRequested { false };
    int preparedBlockSize = 0;
    double sampleRate = 0.0;

    // Audio thread (or while stopped): what plays, what fades out, and what waits to be freed.
    std::unique_ptr<Prepared> current, previous;
    bool currentTrimmed = false, previousTrimmed = false;
    float currentGain = 1.0f, previousGain = 1.0f;
    std::atomic<Prepared*> retired { nullptr }; // freed by restageSlots()
    std::atomic<Prepared*> immediate { nullptr }; // built by a loadImmediately selection
    std::atomic<int> immediateSelection { -1 };
    std::atomic<int> currentLength { 0 };
    juce::LinearSmoothedValue<float> fade;
    juce::AudioBuffer<float> fadeScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionEngine)
};
} // namespace kx
