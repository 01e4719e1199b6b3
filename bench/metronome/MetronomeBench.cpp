// Cost of the metronome's audio-thread work, the allocations it makes (expected 0), and the
// onset drift over one hour of simulated playback.

#include "KX_core/metronome/Metronome.h"
#include "common/BenchAllocationCounter.h"
#include "common/BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
/** Three pairs of 9974-frame decaying tones at 44.1 kHz, the shape of the real click files. */
struct BenchSounds
{
    BenchSounds()
    {
        for (size_t pair = 0; pair < table.size(); ++pair)
        {
            table[pair].click = add (1500.0 + 500.0 * (double) pair);
            table[pair].accent = add (2500.0 + 500.0 * (double) pair);
        }
    }

    MetronomeSoundData add (double frequency)
    {
        juce::AudioBuffer<float> tone (1, 9974);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, (float) (0.8 * std::exp (-(double) i / 900.0) * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / 44100.0)));

        files.push_back (bench_support::makeWavImage (tone, 44100.0, 16));
        return { files.back().getData(), files.back().getSize() };
    }

    std::vector<juce::MemoryBlock> files;
    MetronomeSoundTable table;
};

BenchSounds& sounds()
{
    static BenchSounds instance;
    return instance;
}

void MetronomeProcessBlock (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    Metronome metronome (sounds().table);
    metronome.setup (48000.0, blockSize);
    metronome.setBpm (300);
    metronome.switchNotesValue();
    metronome.switchNotesValue(); // sixteenths: a click every 2205 samples, sounds always ringing
    metronome.startPlaying();
    juce::AudioBuffer<float> buffer (2, blockSize);

    const bench_support::AllocationCounter allocations;
    long blocks = 0;
    for (auto _ : state)
    {
        buffer.clear();
        metronome.process (buffer);
        if (++blocks % 1000 == 0)
            metronome.switchChosenSound();
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double) allocations.count();
}
BENCHMARK (MetronomeProcessBlock)->Arg (64)->Arg (512);

void MetronomeAddClickTo (benchmark::State& state)
{
    Metronome metronome (sounds().table);
    metronome.setup (48000.0, 512);
    metronome.setBpm (300);
    metronome.startPlaying();
    juce::AudioBuffer<float> host (2, 512);
    host.clear();

    const bench_support::AllocationCounter allocations;
    for (auto _ : state)
    {
        metronome.addClickTo (host);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = (double) allocations.count();
}
BENCHMARK (MetronomeAddClickTo);

void MetronomeOneHourDrift (benchmark::State& state)
{
    // 97 bpm at 44.1 kHz in blocks of 512 for one hour: every onset is compared with the ideal
    // grid k * 60 / 97 * 44100 from the first one.
    const double rate = 44100.0;
    const double exact = 60.0 / 97.0 * rate;
    double worst = 0.0;
    long clicks = 0;

    for (auto _ : state)
    {
        Metronome metronome (sounds().table);
        metronome.setup (rate, 512);
        metronome.setBpm (97);
        metronome.startPlaying();
        juce::AudioBuffer<float> buffer (1, 512);

        const auto total = (juce::int64) (3600.0 * rate);
        juce::int64 first = -1;
        for (juce::int64 position = 0; position < total; position += 512)
        {
            buffer.clear();
            metronome.process (buffer);
            if (! metronome.getIsCurrentlyClickingAccent() && ! metronome.getIsCurrentlyClicking())
                continue;

            // The onset is the first sample of this block's fresh click.
            const float* d = buffer.getReadPointer (0);
            int onset = 0;
            while (onset < 512 && d[onset] == 0.0f)
                ++onset;
            // A click at offset 0 follows the tail of nothing (the previous sound has ended).
            const auto at = position + onset;
            if (first < 0)
                first = at;
            worst = std::max (worst, std::abs ((double) (at - first) - (double) clicks * exact));
            ++clicks;
        }
    }

    state.counters["clicks"] = (double) clicks;
    state.counters["worstDriftSamples"] = worst;
}
BENCHMARK (MetronomeOneHourDrift)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
