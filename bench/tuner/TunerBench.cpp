// Cost of the tuner's two halves, and an accuracy report over the guitar's range.
//
// TunerAccuracy runs once per case and reports, as counters: the largest error in cents over
// E1 to the 24th fret of the high E string (semitone steps), the number of octave (or other
// gross) errors, and the time from a note's onset to its confirmed display with the editor's
// 30 Hz timer.

#include "KX_core/tuner/Tuner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double lowE = 41.2034;  // E1
constexpr int semitones = 24 + 24; // E1 to E6 (the high E string's 24th fret)

/** A plucked string: decaying harmonics up to near the host's Nyquist frequency, shaped by the
    pluck position, so the frame also carries what the tuner's decimation folds back. */
std::vector<float> pluck (double frequency, double rate, int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    const double pluckPosition = 0.18;
    for (int k = 1; k * frequency < 0.45 * rate; ++k)
    {
        const double amplitude = 0.4 * std::abs (std::sin (k * juce::MathConstants<double>::pi * pluckPosition)) / k;
        const double decay = 1.5 + 0.4 * k; // higher harmonics die faster
        const double w = juce::MathConstants<double>::twoPi * k * frequency / rate;
        for (int i = 0; i < length; ++i)
            x[(size_t) i] += (float) (amplitude * std::exp (-decay * i / rate) * std::sin (w * i));
    }
    return x;
}

std::vector<float> sine (double frequency, double rate, int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return x;
}

struct NoteResult
{
    double worstCents = 0.0;  // over every confirmed reading after the first
    bool grossError = false;  // a shown pitch more than 50 cents off (an octave error included)
    double confirmMs = -1.0;  // onset to the first confirmed display
};

NoteResult playNote (const std::vector<float>& signal, double frequency, double rate)
{
    Tuner tuner;
    tuner.prepare (rate);
    tuner.isActive = true;

    constexpr int blockSize = 256;
    const double tickSamples = rate / 30.0;
    double nextTick = tickSamples;
    juce::AudioBuffer<float> block (1, blockSize);
    NoteResult result;

    for (int start = 0; start + blockSize <= (int) signal.size(); start += blockSize)
    {
        block.copyFrom (0, 0, signal.data() + start, blockSize);
        tuner.addData (block);

        if (start + blockSize < nextTick)
            continue;

        nextTick += tickSamples;
        if (! tuner.processPitchIfReady())
            continue;

        const float shown = tuner.getDisplayPitch();
        if (shown <= 0.0f)
            continue;

        // The engine's pitch is one octave above the played note.
        const double cents = 1200.0 * std::log2 (shown / (2.0 * frequency));
        if (result.confirmMs < 0.0)
            result.confirmMs = 1000.0 * (start + blockSize) / rate;
        if (std::abs (cents) > 50.0)
            result.grossError = true;
        else
            result.worstCents = std::max (result.worstCents, std::abs (cents));
    }

    if (result.confirmMs < 0.0)
        result.grossError = true;
    return result;
}

void TunerAccuracy (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool plucked = state.range (1) != 0;
    double worst = 0.0, worstAt = 0.0, slowestConfirm = 0.0, sumConfirm = 0.0;
    int grossErrors = 0;

    for (auto _ : state)
    {
        for (int n = 0; n <= semitones; ++n)
        {
            const double frequency = lowE * std::pow (2.0, n / 12.0);
            const int length = (int) rate; // one second
            const auto signal = plucked ? pluck (frequency, rate, length) : sine (frequency, rate, length);
            const auto r = playNote (signal, frequency, rate);
            if (r.worstCents > worst)
            {
                worst = r.worstCents;
                worstAt = frequency;
            }
            grossErrors += r.grossError ? 1 : 0;
            slowestConfirm = std::max (slowestConfirm, r.confirmMs);
            sumConfirm += std::max (0.0, r.confirmMs);
        }
    }

    state.counters["worstCents"] = worst;
    state.counters["worstAtHz"] = worstAt;
    state.counters["grossErrors"] = grossErrors;
    state.counters["meanConfirmMs"] = sumConfirm / (semitones + 1);
    state.counters["slowestConfirmMs"] = slowestConfirm;
}
BENCHMARK (TunerAccuracy)
    ->ArgsProduct ({ { 44100, 48000 }, { 0, 1 } })
    ->ArgNames ({ "rate", "plucked" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

void PitchAnalysisPerFrame (benchmark::State& state)
{
    PitchMPM detector (Tuner::frameSize, 48000.0f);
    const auto frame = pluck (110.0, 24000.0, Tuner::frameSize);
    for (auto _ : state)
        benchmark::DoNotOptimize (detector.getPitch (frame.data()));
}
BENCHMARK (PitchAnalysisPerFrame)->Unit (benchmark::kMicrosecond);

void AddDataPerBlock (benchmark::State& state)
{
    Tuner tuner;
    tuner.prepare (48000.0);
    tuner.isActive = true;
    const int blockSize = (int) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize);
    const auto signal = sine (110.0, 48000.0, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, signal.data(), blockSize);

    for (auto _ : state)
    {
        tuner.addData (block); // frames stay pending: the analysis is measured above
        benchmark::ClobberMemory();
    }
}
BENCHMARK (AddDataPerBlock)->Arg (64)->Arg (512);
} // namespace
