// CPU cost of the room reverb module: one second of stereo audio per iteration, so 10 ms per
// iteration is 1 % of one core; by host block size and rate, with a 1.05 s stereo response at
// 96 kHz like the edition's. Also the cost of a preparation (a new convolution).
#include <benchmark/benchmark.h>
#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"
#include "common/BenchBlockLoops.h"
#include "common/BenchSignals.h"
#include "edition/GemelRoomReverbConfig.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
/** The edition's room tuning with a response of the same shape (1.05 s of decaying stereo
    noise at 96 kHz), so the cost does not hang on what the resource table holds. */
class BenchRoom : public TonewickGemel::GemelRoomReverbConfig
{
public:
    BenchRoom()
    {
        juce::AudioBuffer<float> response (2, 100800);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < response.getNumSamples(); ++i)
                response.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-i / 15000.0f));

        bytes = bench_support::makeWavImage (response, 96000.0, 32);
    }

    const char* getIrData() const override { return static_cast<const char*> (bytes.getData()); }
    int getIrSize() const override { return (int) bytes.getSize(); }

private:
    juce::MemoryBlock bytes;
};

/** The module with its state set to the room's defaults, as the product starts it. */
struct Room
{
    Room()
    {
        const TonewickGemel::GemelRoomReverbConfig defaults;
        state.preDelayMs = defaults.getDefaultPreDelayMs();
        state.wetEndpointDb = defaults.getDefaultWetEndpointDB();
        state.wetSkew = defaults.getDefaultWetSkew();
        state.dryEndpointDb = defaults.getDefaultDryEndpointDB();
        state.drySkew = defaults.getDefaultDrySkew();
        state.crossfeedPercent = defaults.getDefaultCrossfeedPercent();
        state.wetTrimDb = defaults.getDefaultWetTrimDB();
        state.monoInput = false;
    }

    juce::AudioParameterFloat room { "Room", "Room", { 0.0f, 1.0f }, 0.5f };
    kx::RoomReverbState state;
    kx::RoomReverbProcessor module { room, state, std::make_unique<BenchRoom>() };
};

// Arguments: host sample rate, block size.
void oneSecondOfAudio (benchmark::State& benchState)
{
    const auto rate = (double) benchState.range (0);
    const auto blockSize = (int) benchState.range (1);

    Room r;
    r.module.prepareToPlay (rate, blockSize);
    for (int i = 0; i < 200 && ! r.module.isImpulseResponseInstalled(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    bench_support::processOneSecondPerIteration (benchState, r.module, rate, blockSize);
}

// What every preparation costs: decoding nothing, but resampling the response and building a
// new convolution (which JUCE does inside prepare when the response is handed over first).
void prepare (benchmark::State& benchState)
{
    const auto rate = (double) benchState.range (0);
    Room r;
    for (auto _ : benchState)
    {
        r.module.prepareToPlay (rate, 256);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (oneSecondOfAudio)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 48000, 96000 }, { 32, 64, 256, 2048 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (prepare)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
