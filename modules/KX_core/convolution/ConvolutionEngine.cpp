#include "KX_core/convolution/ConvolutionEngine.h"

#include "dsp_utils/FiniteSignal.h"
#include "dsp_utils/UnitPeak.h"

#include <algorithm>

namespace kx
{
namespace
{
    constexpr double crossfadeSeconds = 0.05;
} // namespace

ConvolutionEngine::ConvolutionEngine (int numSlots)
{
    for (int i = 0; i < juce::jmax (1, numSlots); ++i)
        slots.push_back (std::make_unique<Slot>());
}

ConvolutionEngine::~ConvolutionEngine()
{
    delete retired.exchange (nullptr);
    delete immediate.exchange (nullptr);
}

int ConvolutionEngine::encode (int slot, Trim trim, Normalise normalise) noexcept
{
    return (slot << 2) | (trim == Trim::yes ? 2 : 0) | (normalise == Normalise::yes ? 1 : 0);
}

std::unique_ptr<ConvolutionEngine::Prepared> ConvolutionEngine::build (const audio_file_data::AudioFileData& response) const
{
    // Huge finite samples would overflow the resampling and the convolution: the response runs
    // at a unit peak and its own loudness goes into the gain.
    auto source = audio_file_data::toAudioBuffer (response, 1);
    const auto ownScale = (float) dsputils::scaleToUnitPeak (source);
    auto prepared = std::make_unique<Prepared>();
    prepared->sampleRate = sampleRate;

    // Uniform partitions: a cabinet's response is short once trimmed.
    const partitioned_convolution::PartitionedConvolver::Layout layout { partitionSize, partitionSize };
    int untrimmedLength = 0;

    for (const bool trimmed : { false, true })
    {
        // At the response's own loudness (scaled by the rate ratio); normalising is a gain on top.
        const auto atRate = partitioned_convolution::prepareResponse (source, response.sampleRate, sampleRate,
                                                                      { 1, trimmed, false });
        if (trimmed && atRate.getNumSamples() == untrimmedLength)
            break; // nothing to trim: both forms are one

        untrimmedLength = atRate.getNumSamples();
        prepared->forms[trimmed] = std::make_unique<partitioned_convolution::MultichannelConvolver> (atRate, 1, layout);
        prepared->gains[trimmed][0] = ownScale;
        prepared->gains[trimmed][1] = partitioned_convolution::normalisationGain (atRate);
    }

    if (prepared->forms[1] == nullptr)
        for (int n = 0; n < 2; ++n)
            prepared->gains[1][n] = prepared->gains[0][n];

    return prepared;
}

void ConvolutionEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    sampleRate = newSampleRate;
    fade.reset (sampleRate, crossfadeSeconds);
    fade.setCurrentAndTargetValue (1.0f);
    fadeScratch.setSize (1, preparedBlockSize);

    // Processing is stopped: whatever was built for the previous rate goes now.
    delete immediate.exchange (nullptr);
    delete retired.exchange (nullptr);
    previous.reset();
    current.reset();
    currentLength.store (0);

    const juce::ScopedLock lock (stagingLock);
    for (auto& slot : slots)
    {
        auto expected = (int) ready;
        if (slot->stageState.compare_exchange_strong (expected, busy))
        {
            slot->staged.reset();
            slot->stageState.store (empty);
        }
    }

    if (const auto selection = currentSelection.load(); selection >= 0)
    {
        const auto& slot = *slots[(size_t) slotOf (selection)];
        if (slot.source != nullptr && sampleRate > 0.0)
        {
            loadedVersion.store (slot.sourceVersion);
            install (build (*slot.source), selection, false);
        }
    }

    pendingSelection.store (-1);
    restageRequested.store (false);
    for (auto& slot : slots)
        stage (*slot);
}

bool ConvolutionEngine::setSlotResponse (int slotIndex, ResponsePtr response)
{
    if (! isValidSlot (slotIndex) || response == nullptr || response->isEmpty())
        return false;

    const juce::ScopedLock lock (stagingLock);
    auto& slot = *slots[(size_t) slotIndex];
    slot.source = std::move (response);
    ++slot.sourceVersion;
    slot.publishedVersion.store (slot.sourceVersion);
    slot.available.store (true);
    stage (slot);
    return true;
}

void ConvolutionEngine::stage (Slot& slot)
{
    if (slot.source == nullptr || ! (sampleRate > 0.0))
        return;

    // Take the copy away from the audio thread first; if it is being handed over right now,
    // the slot ends empty and a later restage fills it.
    for (auto expected : { (int) ready, (int) empty })
    {
        if (slot.stageState.compare_exchange_strong (expected, busy))
        {
            if (expected == ready && slot.stagedVersion == slot.sourceVersion && slot.staged != nullptr
                && slot.staged->sampleRate == sampleRate)
            {
                slot.stageState.store (ready);
                return;
            }

            slot.staged = build (*slot.source);
            slot.stagedVersion = slot.sourceVersion;
            slot.stageState.store (ready);
            return;
        }
    }

    restageRequested.store (true);
}

void ConvolutionEngine::restageSlots()
{
    const juce::ScopedLock lock (stagingLock);
    restageRequested.store (false);
    delete retired.exchange (nullptr);

    for (auto& slot : slots)
        stage (*slot);
}

bool ConvolutionEngine::hasResponse (int slot) const noexcept
{
    return isValidSlot (slot) && slots[(size_t) slot]->available.load();
}

bool ConvolutionEngine::selectSlot (int slot, bool loadImmediately, Trim trim, Normalise normalise)
{
    if (! hasResponse (slot))
        return false;

    const auto selection = encode (slot, trim, normalise);
    const bool alreadyRunning = selection == currentSelection.load() && pendingSelection.load() < 0
                                && loadedVersion.load() == slots[(size_t) slot]->publishedVersion.load();
    if (alreadyRunning && ! loadImmediately)
        return true;

    currentSelection.store (selection);

    if (loadImmediately)
    {
        const juce::ScopedLock lock (stagingLock);
        pendingSelection.store (-1);
        loadCopyNow (selection);
    }
    else
    {
        pendingSelection.store (selection);
    }

    return true;
}

void ConvolutionEngine::loadCopyNow (int selection)
{
    const auto& slot = *slots[(size_t) slotOf (selection)];
    if (slot.source == nullptr || ! (sampleRate > 0.0))
        return; // preparing builds it

    loadedVersion.store (slot.sourceVersion);
    immediateSelection.store (selection);
    delete immediate.exchange (build (*slot.source).release());
}

void ConvolutionEngine::install (std::unique_ptr<Prepared> prepared, int selection, bool crossfade) noexcept
{
    if (crossfade)
    {
        previous = std::move (current);
        previousTrimmed = currentTrimmed;
        previousGain = currentGain;
        fade.setCurrentAndTargetValue (1.0f);
        fade.setTargetValue (0.0f);
    }

    current = std::move (prepared);
    currentTrimmed = trimOf (selection);
    currentGain = current->gains[currentTrimmed ? 1 : 0][normaliseOf (selection) ? 1 : 0];

    auto& form = current->form (currentTrimmed);
    form.reset();
    currentLength.store (form.getResponseLength());
}

bool ConvolutionEngine::handOverStagedCopy (int selection) noexcept
{
    auto& slot = *slots[(size_t) slotOf (selection)];

    auto expected = (int) ready;
    if (! slot.stageState.compare_exchange_strong (expected, busy))
        return false;

    if (slot.staged == nullptr || slot.staged->sampleRate != sampleRate)
    {
        slot.stageState.store (ready);
        restageRequested.store (true);
        return false;
    }

    loadedVersion.store (slot.stagedVersion);
    install (std::move (slot.staged), selection, true);
    slot.stageState.store (empty);
    restageRequested.store (true);
    return true;
}

void ConvolutionEngine::retirePrevious() noexcept
{
    // Freed off the audio thread by restageSlots(); until that slot is free, it waits here.
    if (previous == nullptr || fade.isSmoothing())
        return;

    Prepared* none = nullptr;
    if (retired.compare_exchange_strong (none, previous.get()))
    {
        (void) previous.release();
        restageRequested.store (true);
    }
}

void ConvolutionEngine::process (juce::dsp::AudioBlock<float> block) noexcept
{
    retirePrevious();

    // A new response waits until the last cross-fade is over and its predecessor is gone.
    if (previous == nullptr)
    {
        if (immediate.load() != nullptr)
        {
            const auto selection = immediateSelection.load();
            install (std::unique_ptr<Prepared> (immediate.exchange (nullptr)), selection, true);
        }

        // The request is done once the newest response of its slot is handed over; if the slot
        // got a newer one meanwhile, the request stays and takes that one once it is staged.
        auto pending = pendingSelection.load();
        if (previous == nullptr && pending >= 0 && handOverStagedCopy (pending)
            && loadedVersion.load() == slots[(size_t) slotOf (pending)]->publishedVersion.load())
            pendingSelection.compare_exchange_strong (pending, -1);
    }

    if (preparedBlockSize <= 0 || block.getNumChannels() == 0)
        return;

    auto channel = block.getSingleChannelBlock (0);
    const auto numSamples = channel.getNumSamples();

    // The cross-fade's scratch is sized to the prepared block: split longer blocks.
    for (size_t start = 0; start < numSamples; start += (size_t) preparedBlockSize)
        processPart (channel.getSubBlock (start, juce::jmin ((size_t) preparedBlockSize, numSamples - start)));

    retirePrevious();
}

namespace
{
/** A response with NaN or infinite samples, or a state that took them in, would carry them for
    good: the part goes silent and that convolution starts afresh. */
void silenceIfNotFinite (partitioned_convolution::MultichannelConvolver& convolver, float* samples, int numSamples) noexcept
{
    if (dsputils::allFinite (samples, numSamples))
        return;

    std::fill_n (samples, numSamples, 0.0f);
    convolver.reset();
}
} // namespace

void ConvolutionEngine::processPart (juce::dsp::AudioBlock<float> part) noexcept
{
    if (current == nullptr)
        return; // nothing loaded yet: the signal passes dry

    auto* samples = part.getChannelPointer (0);
    const auto numSamples = (int) part.getNumSamples();

    if (! fade.isSmoothing())
    {
        current->form (currentTrimmed).process (part);
        juce::FloatVectorOperations::multiply (samples, currentGain, numSamples);
        silenceIfNotFinite (current->form (currentTrimmed), samples, numSamples);
        return;
    }

    // Fading: the outgoing response (or the dry signal when there was none) against the new one.
    auto* outgoing = fadeScratch.getWritePointer (0);
    juce::FloatVectorOperations::copy (outgoing, samples, numSamples);
    if (previous != nullptr)
    {
        previous->form (previousTrimmed).process (juce::dsp::AudioBlock<float> (&outgoing, 1, (size_t) numSamples));
        juce::FloatVectorOperations::multiply (outgoing, previousGain, numSamples);
        silenceIfNotFinite (previous->form (previousTrimmed), outgoing, numSamples);
    }

    current->form (currentTrimmed).process (part);
    juce::FloatVectorOperations::multiply (samples, currentGain, numSamples);
    silenceIfNotFinite (current->form (currentTrimmed), samples, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto out = fade.getNextValue();
        samples[i] = samples[i] * (1.0f - out) + outgoing[i] * out;
    }
}

void ConvolutionEngine::reset() noexcept
{
    fade.setCurrentAndTargetValue (1.0f);

    if (current != nullptr)
        current->form (currentTrimmed).reset();

    retirePrevious();
}
} // namespace kx
