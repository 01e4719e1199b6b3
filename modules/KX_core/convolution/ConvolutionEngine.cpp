#include "KX_core/convolution/ConvolutionEngine.h"

namespace kx
{
namespace
{
    juce::AudioBuffer<float> copyFirstChannel (const audio_file_data::AudioFileData& response)
    {
        return audio_file_data::toAudioBuffer (response, 1);
    }
} // namespace

ConvolutionEngine::ConvolutionEngine (int numSlots)
{
    for (int i = 0; i < juce::jmax (1, numSlots); ++i)
        slots.push_back (std::make_unique<Slot>());
}

ConvolutionEngine::~ConvolutionEngine() = default;

int ConvolutionEngine::encode (int slot, Trim trim, Normalise normalise) noexcept
{
    return (slot << 2) | (trim == Trim::yes ? 2 : 0) | (normalise == Normalise::yes ? 1 : 0);
}

void ConvolutionEngine::prepare (double sampleRate, int maximumBlockSize)
{
    preparedBlockSize = juce::jmax (1, maximumBlockSize);

    if (const auto selection = currentSelection.load(); selection >= 0)
    {
        const juce::ScopedLock lock (stagingLock);
        loadCopyNow (selection);
    }

    // Preparing runs the loader's queued work on this thread, so the response loaded above is
    // installed before this returns.
    convolution.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, 1 });
    pendingSelection.store (-1);
    restageSlots();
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
    if (slot.source == nullptr || (slot.stagedVersion == slot.sourceVersion && slot.stageState.load() == ready))
        return;

    // Take the copy away from the audio thread first; if it is being handed over right now,
    // the slot ends empty and a later restage fills it.
    for (auto expected : { (int) ready, (int) empty })
    {
        if (slot.stageState.compare_exchange_strong (expected, busy))
        {
            slot.staged = copyFirstChannel (*slot.source);
            slot.stagedSampleRate = slot.source->sampleRate;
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
    if (slot.source == nullptr)
        return;

    loadedVersion.store (slot.sourceVersion);
    convolution.loadImpulseResponse (copyFirstChannel (*slot.source), slot.source->sampleRate,
                                     juce::dsp::Convolution::Stereo::no, trimOf (selection), normaliseOf (selection));
}

bool ConvolutionEngine::handOverStagedCopy (int selection) noexcept
{
    auto& slot = *slots[(size_t) slotOf (selection)];

    auto expected = (int) ready;
    if (! slot.stageState.compare_exchange_strong (expected, busy))
        return false;

    // Moving an owning buffer into the loader's fixed-size queue allocates nothing; the loader
    // thread frees it once it has built its own copy.
    loadedVersion.store (slot.stagedVersion);
    convolution.loadImpulseResponse (std::move (slot.staged), slot.stagedSampleRate,
                                     juce::dsp::Convolution::Stereo::no, trimOf (selection), normaliseOf (selection));
    slot.stageState.store (empty);
    restageRequested.store (true);
    return true;
}

void ConvolutionEngine::process (juce::dsp::AudioBlock<float> block) noexcept
{
    // The request is done once the newest response of its slot is handed over; if the slot got a
    // newer one meanwhile, the request stays and takes that one once it is staged.
    auto pending = pendingSelection.load();
    if (pending >= 0 && handOverStagedCopy (pending)
        && loadedVersion.load() == slots[(size_t) slotOf (pending)]->publishedVersion.load())
        pendingSelection.compare_exchange_strong (pending, -1);

    if (preparedBlockSize <= 0 || block.getNumChannels() == 0)
        return;

    auto channel = block.getSingleChannelBlock (0);
    const auto numSamples = channel.getNumSamples();

    // The convolution's buffers are sized to the prepared block: split longer blocks.
    for (size_t start = 0; start < numSamples; start += (size_t) preparedBlockSize)
    {
        auto part = channel.getSubBlock (start, juce::jmin ((size_t) preparedBlockSize, numSamples - start));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}

void ConvolutionEngine::reset() noexcept
{
    convolution.reset();
}
} // namespace kx
