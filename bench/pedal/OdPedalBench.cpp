// The overdrive pedal: CPU per 128-sample stereo block at 48 kHz (pedal on, with the network at
// the host's rate as the product runs it, and behind the resampler), and the time one
// prepareToPlay takes (model file, preparation and the two networks' warm-up).
#include <benchmark/benchmark.h>

#include "KX_dsp_modules/od_pedal/OdPedalProcessor.h"
#include "Tonewick_core/gate/SkipGate.h"
#include "common/BenchBlockLoops.h"
#include "common/BenchSignals.h"
#include "effects/GemelOdPedalConfig.h"

#include <cmath>

namespace
{
constexpr int blockSize = 128;

// The pedal's initialiser takes gate and state, and members are built in declaration order, so
// both must stay declared above it. The constructor body sets the resampling mode before either
// benchmark calls prepareToPlay.
struct Rig
{
    explicit Rig (bool atHostRate)
    {
        gate.skipFlag = false;
        gate.gainIsMoving = false;
        state.on = true;
        state.inputDb = -4.8f;
        state.outputDb = -1.6f;
        pedal.useHostSampleRate = atHostRate;
    }

    SkipGate<float> gate;
    kx::OdPedalState state;
    kx::OdPedalProcessor<12> pedal { gate, state, std::make_unique<TonewickGemel::GemelOdPedalConfig>() };
};

const char* modeLabel (bool atHostRate) { return atHostRate ? "at host rate" : "behind resampler"; }

void BM_OdPedalBlock (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const bool atHostRate = state.range (0) != 0;
    Rig rig (atHostRate);
    rig.pedal.prepareToPlay (rate, blockSize);

    juce::Random random (3);
    // A 110 Hz sine (0.0144 * 48000 / 2 pi) with noise within 0.01 either way, looped every
    // second. The channel number is ignored, but each call draws new noise, so two calls for the
    // same i differ.
    bench_support::LoopingSignal signal (2, 48000, [&] (int, int i) {
        return 0.3f * (float) std::sin (0.0144 * i) + 0.02f * (random.nextFloat() - 0.5f);
    });
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // The pedal works in place, so the first callback refills the block before the second
    // processes it.
    bench_support::timeEachBlock (state, block, [&] (auto& b) { signal.next (b); },
                                  [&] (auto& b) { rig.pedal.processBlock (b, midi); });
    state.SetLabel ((juce::String ("48 kHz, 128 stereo, ") + modeLabel (atHostRate)).toRawUTF8());
}

void BM_OdPedalPrepare (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const bool atHostRate = state.range (1) != 0;
    Rig rig (atHostRate);
    for (auto _ : state)
    {
        // The same pedal is prepared again on each pass; only the first pass meets a newly built
        // one, and construction is not timed.
        rig.pedal.prepareToPlay (rate, 512);
        benchmark::ClobberMemory();
    }
    state.SetLabel ((juce::String (rate / 1000.0, 1) + " kHz, " + modeLabel (atHostRate)).toRawUTF8());
}
} // namespace

// With manual time the reported figure is what the loop passes to SetIterationTime, so this
// depends on timeEachBlock supplying it.
BENCHMARK (BM_OdPedalBlock)->ArgName ("hostRate")->Arg (1)->Arg (0)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OdPedalPrepare)->ArgNames ({ "rate", "hostRate" })->Args ({ 48000, 1 })->Args ({ 192000, 1 })->Args ({ 48000, 0 })
    ->Unit (benchmark::kMillisecond);
