/*
 * Renders metronome clicks into audio blocks and keeps the beat, the tempo trainer and the tap
 * tempo. Control calls mostly store values or raise request flags, which process() and
 * processTapTempo() take up on the audio thread. The constructor decodes the sounds and setup()
 * resamples them for the host and allocates, so it must not run alongside process(). For each
 * block process() settles tempo, sound and start requests, then processRun() places at most one
 * click per run. addClickTo() mixes the result into an existing signal.
 */
#include "Metronome.h"

#include "audio_file_reading/AudioFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// A sound file claiming more than this (a corrupt header) is cut short rather than allocated.
constexpr double maxSoundSeconds = 10.0;
// decode() rejects files outside this range. With the length limit above, a sound has at most
// 7,680,000 samples, which fits an int.
constexpr double minFileRate = 8000.0;
constexpr double maxFileRate = 768000.0;
constexpr int defaultBlockSize = 512;
} // namespace

Metronome::Metronome (const MetronomeSoundTable& soundTable)
{
    // The samples are copied out of the table here, so its data is needed only during
    // construction.
    for (size_t pair = 0; pair < sounds.size(); ++pair)
    {
        decode (sounds[pair][0], soundTable[pair].click);
        decode (sounds[pair][1], soundTable[pair].accent);
    }

    // The first beat starts out accented.
    dotAccents[0] = true;
    prepareSounds();
    needsRecalculation = true; // so that a first block before setup() still has an interval
    clickBufferCapacity = defaultBlockSize;
    clickBuffer.setSize (2, clickBufferCapacity);
    soundReloaded = true;
}

Metronome::~Metronome()
{
    isPlaying = false;
    isTappingTempo = false;
}

void Metronome::decode (Sound& sound, const MetronomeSoundData& data)
{
    // This empty buffer is what a missing or unreadable sound keeps; it resamples to no samples
    // and so plays as silence.
    sound.source.setSize (1, 0);
    sound.fileRate = 44100.0;

    if (data.data == nullptr || data.size == 0)
        return;

    juce::WavAudioFormat wav;
    const auto reader = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (data.data, data.size, false),
                                                  { "the metronome", "WAV" }, wav).reader;

    // The range test is written as a negated condition so that a rate that is not a number fails
    // it too.
    if (reader == nullptr || reader->numChannels == 0 || ! (reader->sampleRate >= minFileRate && reader->sampleRate <= maxFileRate))
    {
        juce::Logger::writeToLog ("Metronome: a click sound could not be read; it stays silent.");
        return;
    }

    const auto maxLength = (juce::int64) (reader->sampleRate * maxSoundSeconds);
    // At 44100 Hz the limit is 441000 samples. A negative length from the header becomes 0.
    const auto length = (int) juce::jlimit ((juce::int64) 0, maxLength, reader->lengthInSamples);
    const auto channels = (int) juce::jmin (reader->numChannels, 2u);

    sound.source.setSize (channels, length);
    sound.source.clear();
    reader->read (&sound.source, 0, length, 0, true, true);
    sound.fileRate = reader->sampleRate;
}

// The ratio is the number of source samples used per output sample: a 48000 Hz file at a 96000 Hz
// host gives 0.5, so 1000 samples become 2000. A ratio of 0 or less gives an empty target.
void Metronome::loadResampled (juce::AudioBuffer<float>& target, double ratio, const juce::AudioBuffer<float>& source)
{
    const int sourceLength = source.getNumSamples();
    const int targetLength = ratio > 0.0 ? (int) std::floor ((double) sourceLength / ratio) : 0;

    target.setSize (source.getNumChannels(), targetLength, false, false, true);
    target.clear();

    if (targetLength == 0)
        return;

    // The interpolator's output lags its input by a fixed latency. Priming it with the first
    // samples at unit speed takes that lag out, so a click starts on its first output sample
    // instead of a few samples late.
    constexpr int latency = (int) juce::LagrangeInterpolator::getBaseLatency();
    const int primed = juce::jmin (latency, sourceLength);

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
    {
        // An interpolator carries the history of its signal, so each channel gets a fresh one.
        juce::LagrangeInterpolator interpolator;
        const float* input = source.getReadPointer (ch);
        float discarded[latency] = {};
        interpolator.process (1.0, input, discarded, primed, sourceLength, 0);
        // Reading goes on after the priming samples, so that many fewer are available. The final 0
        // means no wrap-around: past the end the interpolator is fed silence.
        interpolator.process (ratio, input + primed, target.getWritePointer (ch), targetLength, sourceLength - primed, 0);
    }
}

void Metronome::prepareSounds()
{
    // Resampling starts from the decoded source each time, so repeated rate changes do not add up
    // losses.
    for (auto& pair : sounds)
        for (auto& sound : pair)
            loadResampled (sound.atHostRate, sound.fileRate / sampleRate, sound.source);
}

void Metronome::setup (double newSampleRate, int maxBlockSize)
{
    // A rate of 0 or less keeps the previous one.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    prepareSounds();
    // At least 1, or the slicing loop in addClickTo() would make no progress.
    clickBufferCapacity = juce::jmax (1, maxBlockSize);
    clickBuffer.setSize (2, clickBufferCapacity);
    clickBuffer.clear();
    // The resampled sounds may have new lengths, so old positions in them mean nothing.
    clickPosition = 0;
    accentPosition = 0;
    needsRecalculation = true;
}

const juce::AudioBuffer<float>& Metronome::getPreparedSound (int soundIndex, bool accentSound) const
{
    return sounds[(size_t) juce::jlimit (0, numSounds - 1, soundIndex)][accentSound ? 1 : 0].atHostRate;
}

//==============================================================================
void Metronome::startPlaying()
{
    // The counters belong to the audio thread, which resets them when it sees the request.
    startPending = true;
    // process() does not test this flag; it renders whenever it is called.
    isPlaying = true;
}

void Metronome::stopPlaying()
{
    isPlaying = false;
}

void Metronome::setBpm (int newBpm)
{
    if (newBpm != bpm.load())
        bpm = newBpm;
}

void Metronome::setNumberOfBeats (int newNumberOfBeats)
{
    if (newNumberOfBeats != numberOfBeats.load())
        numberOfBeats = juce::jlimit (minBeats, maxBeats, newNumberOfBeats);
}

void Metronome::switchNotesValue()
{
    // Steps through the values 0 to 3 and back to 0.
    notesValue = (notesValue.load() + 1) % 4;
}

void Metronome::switchDotAccent (int beat)
{
    if (juce::isPositiveAndBelow (beat, maxBeats))
        dotAccents[(size_t) beat] = ! dotAccents[(size_t) beat].load();
}

bool Metronome::getDotAccent (int beat) const noexcept
{
    return juce::isPositiveAndBelow (beat, maxBeats) && dotAccents[(size_t) beat].load();
}

void Metronome::switchChosenSound()
{
    chosenSound = (chosenSound.load() + 1) % numSounds;
}

void Metronome::setTrainerJumpValue (int newJump)          { trainerJumpValue = newJump; }
void Metronome::setTrainerIntervalValue (int newInterval)  { trainerIntervalValue = newInterval; }
void Metronome::setGainValue (float newGainDb)             { targetGainDb = newGainDb; }

void Metronome::setTrainerIsOn (bool shouldBeOn)
{
    // Counting starts afresh, so bars from an earlier session do not shorten the first interval.
    trainerBarCount = 0;
    trainerClickCount = 0;
    trainerIsOn = shouldBeOn;
}

void Metronome::clickTapTempo()
{
    if (! isTappingTempo.load())
    {
        // The tap history belongs to the audio thread, which clears it when a period starts.
        tapRestartPending = true;
        isTappingTempo = true;
    }

    // The count stops at the history size; beyond that only the newest intervals matter.
    if (tapCount.load() < tapHistorySize)
        ++tapCount;

    // Raised after the count, so the audio thread that takes this tap finds it counted.
    tapPending = true;
}

void Metronome::stopTapTempo()
{
    // Drops a tap not yet taken up. The old intervals stay until the next period asks for a
    // restart.
    tapPending = false;
    isTappingTempo = false;
    tapCount = 0;
}

//==============================================================================
float Metronome::gainFromDb (float dB) noexcept
{
    // From -100 dB down the gain is exactly 0 rather than a tiny number; -6 dB gives about 0.5.
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

void Metronome::updateInterval() noexcept
{
    // The request is taken before the values are read, so a change arriving later raises it again
    // for the next block.
    const bool forced = needsRecalculation.exchange (false);
    const int newBpm = bpm.load();
    const int newNotesValue = juce::jlimit (0, 3, notesValue.load());

    // Leaving early also keeps the accumulated fraction, which would otherwise be lost at every
    // block.
    if (! forced && newBpm == appliedBpm && newNotesValue == appliedNotesValue)
        return;

    // After a change of note value the next click counts as a beat, not as a subdivision.
    if (newNotesValue != appliedNotesValue)
        subdivisionCounters.fill (0);

    appliedNotesValue = newNotesValue;
    appliedBpm = newBpm;

    // A tempo below 1 bpm would divide by zero; the callers keep 40 to 300.
    const auto clicksPerMinute = (float) (juce::jmax (1, newBpm) * clicksPerBeat (newNotesValue));
    // At 44100 Hz, 130 bpm and one click per beat the interval is about 20353.85 samples: 20353
    // whole ones, with the 0.85 left to the accumulator in processRun().
    const double interval = 60.0 / (double) clicksPerMinute * sampleRate;
    intervalSamples = (int) interval;
    intervalFraction = (float) (interval - (double) intervalSamples);
    fractionAccumulator = 0.0f;
}

void Metronome::resetForStart() noexcept
{
    currentBeat = 0;
    trainerBarCount = 0;
    trainerClickCount = 0;
    fractionAccumulator = 0.0f;
    subdivisionCounters.fill (0);
    // A click carried over, or a sound cut off, when the metronome was stopped must not leak
    // into the new start.
    clickCarried = false;
    clickPosition = 0;
    accentPosition = 0;
}

// Runs before advanceBeat(), while currentBeat is still the beat about to sound. With four beats
// and one click each, the first beat gives 0, the next three give 1, 2 and 3, and the following
// first beat reaches 4 and completes the bar.
void Metronome::runTrainer() noexcept
{
    if (! trainerIsOn.load())
        return;

    int clicks = trainerClickCount.load() + 1;

    // Counting starts on the first beat of a bar.
    if (currentBeat.load() == 0 && clicks < appliedNumberOfBeats)
        clicks = 0;

    if (clicks >= clicksPerBeat (appliedNotesValue) * appliedNumberOfBeats)
    {
        ++trainerBarCount;
        clicks = 0;
    }

    trainerClickCount = clicks;

    // With an interval of 2 and a jump of 5, 100 bpm becomes 105 after two bars. The new spacing
    // applies from the next process() call, because updateInterval() runs once at its start.
    if (trainerBarCount.load() >= trainerIntervalValue.load())
    {
        trainerBarCount = 0;
        bpm = juce::jmin (appliedBpm + trainerJumpValue.load(), maxBpm);
        needsBpmUpdate = true;
        needsRecalculation = true;
    }
}

bool Metronome::advanceBeat() noexcept
{
    bool isBeatClick = true;

    if (appliedNotesValue != quarter)
    {
        auto& counter = subdivisionCounters[(size_t) appliedNotesValue];
        const int limit = clicksPerBeat (appliedNotesValue);

        // The counter is 1 on the beat and grows with each subdivision. With a limit of 3 it runs
        // 1, 2, 3, 1, and only the clicks at 1 return true.
        if (counter == 0 || counter >= limit)
        {
            counter = 1;
        }
        else
        {
            ++counter;
            isBeatClick = false;
        }
    }

    int beat = currentBeat.load();
    clickedBeat = beat;

    if (isBeatClick)
        ++beat;

    // Testing with >= also brings the beat back into range when the number of beats has just been
    // lowered.
    if (beat >= appliedNumberOfBeats)
        beat = 0;

    currentBeat = beat;
    // currentBeat now names the next beat to sound, which is why processRun() reads it before this
    // call.
    return isBeatClick;
}

void Metronome::writeSound (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& sound,
                            int soundStart, int bufferStart, int numSamples) noexcept
{
    const int soundChannels = sound.getNumChannels();

    // A sound marked as cleared is silence, so adding it would be wasted work.
    if (numSamples <= 0 || soundChannels == 0 || sound.hasBeenCleared())
        return;

    // addFrom copies into a buffer marked clear and adds otherwise.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.addFrom (ch, bufferStart, sound, juce::jmin (ch, soundChannels - 1), soundStart, numSamples);
}

void Metronome::continueSound (const juce::AudioBuffer<float>& sound, int& position,
                               juce::AudioBuffer<float>& buffer, int bufferStart, int maxSamples) noexcept
{
    // Position 0 means the sound has not been started since the last reset, not that it should
    // play from the beginning; writing the onset is left to processRun().
    if (position == 0)
        return;

    const int count = juce::jmin (sound.getNumSamples() - position, maxSamples);
    // A sound that has played out stays at its full length, and stops here.
    if (count <= 0)
        return;

    writeSound (buffer, sound, position, bufferStart, count);
    position += count;
}

void Metronome::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // Comes first because the run length below depends on the interval.
    updateInterval();
    appliedNumberOfBeats = juce::jlimit (minBeats, maxBeats, numberOfBeats.load());

    const int chosen = juce::jlimit (0, numSounds - 1, chosenSound.load());
    if (chosen != appliedSound)
    {
        // Every pair was prepared in setup(): switching is only a change of index.
        appliedSound = chosen;
        soundReloaded = true;
    }

    gainDb = targetGainDb.load();

    if (soundReloaded.exchange (false))
    {
        // The positions count samples of the previous sound; kept, they would start the new one
        // somewhere in its middle.
        clickPosition = 0;
        accentPosition = 0;
    }

    const bool starting = startPending.exchange (false);
    if (starting)
        resetForStart();

    // The click logic places at most one click per run of samples; a block longer than the
    // interval (large device buffers at fast tempos) is therefore played as several runs no
    // longer than the interval, so that no click is lost.
    const int longestRun = juce::jmax (1, intervalSamples);
    // With an interval of 1000, a block of 2500 is played as runs of 1000, 1000 and 500.
    for (int runStart = 0; runStart < numSamples;)
    {
        const int runLength = juce::jmin (numSamples - runStart, longestRun);
        // Only the first run may carry the start, or each later run would force another click.
        processRun (buffer, runStart, runLength, starting && runStart == 0);
        runStart += runLength;
    }

    const float currentGainDb = gainDb.load();

    if (! buffer.hasBeenCleared())
    {
        // The ramp starts at the gain the last block ended with, so a volume change makes no jump.
        // It scales whatever the buffer already held, which is why addClickTo() renders into a
        // buffer of its own.
        const float startGain = gainFromDb (previousGainDb);
        const float endGain = gainFromDb (currentGainDb);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, 0, numSamples, startGain, endGain);
    }

    previousGainDb = currentGainDb;
}

void Metronome::processRun (juce::AudioBuffer<float>& buffer, int runStart, int numSamples, bool starting) noexcept
{
    // Counts from the last click to the end of this run. A start sets it one past the interval, so
    // the first run clicks without waiting; in a run of 512 that onset falls at 511.
    int elapsed = starting ? intervalSamples + 1 : samplesSinceClick + numSamples;
    // Keeps the onset from falling before the run when the interval has just become shorter. With
    // 1800 samples passed, a new interval of 1000 and a run of 512, 2312 is cut to 1512 and the
    // offset is 0.
    elapsed = juce::jmin (elapsed, intervalSamples + numSamples);
    samplesSinceClick = elapsed;

    bool clickInThisRun = false;

    if (clickCarried)
    {
        // The offset was fixed in the run before, so the fraction must not be added a second time.
        clickInThisRun = elapsed > intervalSamples;
    }
    else if (elapsed > intervalSamples)
    {
        fractionAccumulator += intervalFraction;
        // With an interval of 1000, 700 samples passed and a run of 512, the sum is 1212 and the
        // onset is 512 - 212 = 300, which is 1000 samples after the last click.
        clickOffset = numSamples - (elapsed - intervalSamples);

        // Once the dropped fractions add up to more than a sample, the click moves one later and
        // keeps the tempo from drifting. With 0.85 per click the second reaches 1.7, shifts by one
        // and keeps 0.7.
        if (fractionAccumulator > 1.0f)
        {
            ++clickOffset;
            fractionAccumulator -= 1.0f;
        }

        // The extra sample can push an onset from the last sample to just past the run; it then
        // sounds at the start of the next one.
        if (clickOffset >= numSamples)
        {
            clickOffset -= numSamples;
            clickCarried = true;
        }
        else
        {
            clickInThisRun = true;
        }
    }

    const auto& clickSound = sounds[(size_t) appliedSound][0].atHostRate;
    const auto& accentSound = sounds[(size_t) appliedSound][1].atHostRate;

    if (clickInThisRun)
    {
        clickCarried = false;
        runTrainer();

        const int beatOfClick = currentBeat.load();
        const bool isBeatClick = advanceBeat();
        // Subdivision clicks use the plain sound even when the beat is accented.
        const bool accented = isBeatClick && getDotAccent (beatOfClick);

        auto& restartedSound = accented ? accentSound : clickSound;
        auto& restartedPosition = accented ? accentPosition : clickPosition;
        auto& otherSound = accented ? clickSound : accentSound;
        auto& otherPosition = accented ? clickPosition : accentPosition;

        // The sound that restarts rings up to the new onset; the other one rings on through
        // the run, so neither jumps or stops short.
        continueSound (restartedSound, restartedPosition, buffer, runStart, clickOffset);
        continueSound (otherSound, otherPosition, buffer, runStart, numSamples);

        const int count = juce::jmin (restartedSound.getNumSamples(), numSamples - clickOffset);
        writeSound (buffer, restartedSound, 0, runStart + clickOffset, count);
        // The part that does not fit in this run is continued from here by the next.
        restartedPosition = juce::jmax (0, count);

        if (isBeatClick)
        {
            isCurrentlyClicking = ! accented;
            isCurrentlyClickingAccent = accented;
        }

        // Measured from the onset, not from the end of the run: in the example of 300 in 512 the
        // next run starts with 212.
        samplesSinceClick = numSamples - clickOffset;
    }
    else
    {
        continueSound (clickSound, clickPosition, buffer, runStart, numSamples);
        continueSound (accentSound, accentPosition, buffer, runStart, numSamples);

        if (clickPosition == 0 && accentPosition == 0)
        {
            isCurrentlyClicking = false;
            isCurrentlyClickingAccent = false;
        }
    }
}

void Metronome::addClickTo (juce::AudioBuffer<float>& output)
{
    const int total = output.getNumSamples();
    const int channels = juce::jmin (output.getNumChannels(), 2);
    if (total <= 0 || channels <= 0)
        return;

    for (int start = 0; start < total;)
    {
        // Output longer than the prepared size is rendered in slices: 1200 samples with a capacity
        // of 512 give 512, 512 and 176. The counters carry over, so the clicks do not notice the
        // joins.
        const int length = juce::jmin (total - start, clickBufferCapacity);

        // Within the size prepared by setup() this reuses the storage and never allocates.
        clickBuffer.setSize (channels, length, false, false, true);
        clickBuffer.clear();
        process (clickBuffer);

        for (int ch = 0; ch < channels; ++ch)
            output.addFrom (ch, start, clickBuffer, ch, 0, length);

        start += length;
    }
}

// Must be called for every block while tapping, since the time between taps is measured by adding
// up block lengths. A tap is noticed once per block, so intervals are whole blocks.
void Metronome::processTapTempo (juce::AudioBuffer<float>& buffer)
{
    if (tapRestartPending.exchange (false))
    {
        tapIntervals.fill (0);
        tapAverageCount = 1;
        samplesSinceTap = 0;
        tapTiming = false;
    }

    // Taps that reach the same block count as one: a zero interval would divide by zero and
    // spoil the averages of the taps that follow.
    if (tapPending.exchange (false) && ! (tapTiming && samplesSinceTap == 0))
    {
        // The first tap only starts the clock and stores a 0 as its interval.
        const bool startsTiming = ! tapTiming;

        for (size_t i = tapIntervals.size() - 1; i > 0; --i)
            tapIntervals[i] = tapIntervals[i - 1];

        tapIntervals[0] = samplesSinceTap;
        tapTiming = true;
        samplesSinceTap = 0;

        if (! startsTiming && tapCount.load() >= minTapsForTempo)
        {
            // The number of intervals averaged starts at 1 and grows only after a tempo has been
            // worked out, so it does not reach the first tap's 0.
            const int count = tapAverageCount;
            double sum = 0.0;
            for (int i = 0; i < count; ++i)
                sum += (double) tapIntervals[(size_t) i];

            const double mean = sum / (double) count;
            tapAverageCount = juce::jmin (count + 1, tapHistorySize);

            // At 48000 Hz a mean of 24000 samples gives 120 bpm. Fractions are dropped, and the
            // result is limited before it is converted to int.
            const double tapped = std::floor (sampleRate * 60.0 / mean);
            bpm = (int) juce::jlimit ((double) minBpm, (double) maxBpm, tapped);
            needsBpmUpdate = true;
            needsRecalculation = true;
        }
    }

    // The clock stops at two seconds, which matches 30 bpm. A long pause then counts as that much
    // and cannot overflow the counter.
    if (tapTiming)
        samplesSinceTap = juce::jmin (samplesSinceTap + buffer.getNumSamples(), (int) (sampleRate * 2.0));
}
