/*
 * Collects sound into frames, finds their pitch and steadies the result for display. addData()
 * fills the accumulator and publishes a frame; processPitchIfReady() analyses it on the message
 * thread, and applyReading() decides whether the shown pitch changes. The two sides share the
 * frame through frameState, which goes from empty to ready to in analysis and back to empty.
 * noteStarts tells the analysing side that a new note has made its candidate stale.
 */
#include "Tuner.h"

#include <cmath>
#include <limits>

Tuner::Tuner()
{
    frame.clear();
}

void Tuner::prepare (double newSampleRate)
{
    pitchDetector.sampleRate = (float) (int) newSampleRate;
    sampleRate = (float) newSampleRate;
    holdSamples = (int) (sampleRate * holdSeconds); // in single precision: 33600 at 48 kHz
}

void Tuner::addSilence (std::atomic<int>& counter, int samples) noexcept
{
    // Saturates instead of wrapping after about 12 hours of silence at 48 kHz.
    auto current = counter.load();
    int next;
    do
    {
        // The sum is made in 64 bits, so it cannot overflow before it is limited. A failed
        // exchange reloads current, so the addition is repeated on the latest count.
        next = (int) juce::jmin ((std::int64_t) std::numeric_limits<int>::max(), (std::int64_t) current + samples);
    } while (! counter.compare_exchange_weak (current, next));
}

void Tuner::publishFrame() noexcept
{
    float* out = frame.getWritePointer (0);
    for (int j = 0; j < frameSize; ++j)
        out[j] = accumulator[(size_t) (2 * j)];

    // Stored last, so whoever sees frameReady also sees the whole frame.
    frameState.store (frameReady);
}

void Tuner::addData (juce::AudioBuffer<float>& buffer)
{
    if (! isActive.load())
        return;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Must be read before isSilent is overwritten below, or the change from silence to sound would
    // go unseen.
    const bool wasSilent = isSilent.load();

    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < numChannels; ++ch)
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, numSamples));

    const bool silent = peak < levelThreshold;
    isSilent.store (silent);

    if (silent)
    {
        addSilence (silenceSamples, numSamples);

        // Drop a frame still waiting; one already in analysis stays with the message thread.
        auto expected = (int) frameReady;
        frameState.compare_exchange_strong (expected, (int) frameEmpty);
        return;
    }

    // While a pitch is still stored, a gap does not start a new note: the accumulator goes on from
    // where it stopped.
    if (wasSilent && shownPitch.load() <= 0.0f)
    {
        // A new note after silence: the next frame starts with this block.
        writeIndex = 0;
        auto expected = (int) frameReady;
        frameState.compare_exchange_strong (expected, (int) frameEmpty);
        noteStarts.fetch_add (1);
    }

    const float* left = buffer.getReadPointer (0);
    const float* right = numChannels > 1 ? buffer.getReadPointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float sample = right != nullptr ? left[i] + right[i] : left[i];

        // Checked before the write, so a full accumulator is published only when the next sample
        // arrives.
        if (writeIndex == accumulatorSize)
        {
            // When the last frame has not been taken yet, these samples are lost.
            if (frameState.load() == frameEmpty)
                publishFrame();

            writeIndex = 0;
        }

        accumulator[(size_t) writeIndex++] = sample;
    }

    // Clearing comes last because the samples are read from this same buffer.
    if (muteOutput.load())
        buffer.clear();
}

void Tuner::resetCandidate() noexcept
{
    candidatePitch = -1.0f;
    candidateCount = 0;
}

float Tuner::centsBetween (float a, float b) noexcept
{
    // Both pitches must be above 0. The order does not matter: 220 and 440 are 1200 cents apart
    // either way.
    return std::abs (1200.0f * std::log2 (a / b));
}

bool Tuner::processPitchIfReady()
{
    auto expected = (int) frameReady;
    // Claims the frame: while it is in analysis, addData() neither overwrites nor drops it.
    if (! frameState.compare_exchange_strong (expected, (int) frameInAnalysis))
        return false;

    const auto startsBefore = noteStarts.load();
    if (startsBefore != noteStartsSeen)
    {
        noteStartsSeen = startsBefore;
        resetCandidate();
    }

    const float pitch = pitchDetector.getPitch (frame.getReadPointer (0));

    // A new note began while this frame was analysed: the reading belongs to the old one.
    if (noteStarts.load() == startsBefore)
        applyReading (pitch);

    // Only now may addData() write the frame again, since the detector has finished reading it.
    frameState.store (frameEmpty);
    return true;
}

void Tuner::applyReading (float pitch)
{
    if (pitch <= 0.0f)
    {
        // A frame without a pitch counts as silence of one accumulator's length. The shown pitch
        // stays until the hold time is reached, so one unreadable frame does not blank it.
        addSilence (silenceSamples, accumulatorSize);
        resetCandidate();
        if (silenceSamples.load() >= holdSamples.load())
            shownPitch = -1.0f;
        return;
    }

    silenceSamples = 0;
    const float shown = shownPitch.load();
    const float candidate = candidatePitch.load();

    // With 440 shown, 450 is about 39 cents away and is taken at once, while 880 has to be
    // confirmed as a candidate.
    if (shown > 0.0f && centsBetween (pitch, shown) <= 50.0f)
    {
        // A held note follows slow drift without confirmation.
        shownPitch = pitch;
        resetCandidate();
    }
    else if (candidate < 0.0f)
    {
        candidatePitch = pitch;
        candidateCount = 1;
    }
    else if (centsBetween (pitch, candidate) < 25.0f)
    {
        // A candidate of 440 and a reading of 444 give 442, with which the next reading is
        // compared.
        const float average = (candidate + pitch) * 0.5f;
        candidatePitch = average;
        if (++candidateCount >= confirmationsNeeded)
        {
            shownPitch = average;
            resetCandidate();
        }
    }
    else
    {
        // A reading 25 cents or more away starts the confirmation afresh.
        candidatePitch = pitch;
        candidateCount = 1;
    }
}

float Tuner::getDisplayPitch() const noexcept
{
    const int hold = holdSamples.load();
    // Silent blocks bring no frames and so no readings; the time limit therefore has to be checked
    // here as well.
    if (hold > 0 && silenceSamples.load() >= hold)
        return -1.0f;

    return shownPitch.load();
}
